#include "client/ui/LessonServices.h"

#include "client/core/ClientAgent.h"
#include "client/core/TMainObject.h"
#include "client/ui/ProfileServices.h"

#include <pwd.h>
#include <unistd.h>

namespace varnel::client {

namespace {

// The pupil's user when the agent runs as another one (root): the lesson folder becomes the
// pupil's, so the pupil's programs can save the work there.
std::optional<uid_t> pupilOtherThanAgent(const ProfileServices& profiles)
{
    const std::optional<PupilSession> pupil = profiles.pupilSession();
    if (!pupil || pupil->uid == ::geteuid())
        return std::nullopt;
    return pupil->uid;
}

// Whose rights a result is read with when no pupil other than the agent is known: an agent
// that runs as root then reads with the rights of "nobody", never its own.
std::optional<uid_t> resultReaderWithoutPupil()
{
    if (::geteuid() != 0)
        return std::nullopt;
    const passwd* nobody = ::getpwnam("nobody");
    return nobody ? nobody->pw_uid : uid_t(65534);
}

} // namespace

LessonServices::LessonServices(ClientAgent& agent, ProfileServices& profiles, DocumentOpener& documents, int minuteMs)
    : agent_(agent)
    , programs_(profiles.pupilPrograms())
    , restrictions_(LessonRestrictions::Parts{
          profiles.lock(),
          profiles.firewall(),
          [&profiles](bool unlock) { profiles.driveLock().SetDriveLock(unlock); },
          [&profiles](const TreeList& PrgTree) { profiles.startMenu().logic().BuildLessonStartMenu(PrgTree); },
          [&agent](const QString& line) { agent.log().append(line); },
          [&profiles] { profiles.startMenu().logic().endLessonStartMenu(); },
      })
    , task_(LessonTask::Parts{
          agent.settings(),
          agent.documents(),
          restrictions_,
          documents,
          programs_,
          [&profiles](const BrowserFlags& flags, const std::string& address, std::string& error) {
              return profiles.kioskBrowser().OpenKiosk(flags, address, error);
          },
          [&agent](const std::string& line) { return agent.IPClient().sendLine(line); },
          [&agent](const QString& line) { agent.log().append(line); },
          pupilOtherThanAgent(profiles),
          minuteMs,
          pupilOtherThanAgent(profiles) ? std::nullopt : resultReaderWithoutPupil(),
          LessonFiles::MaxLessonFolderBytes,
          [&agent](PcWarning warning, bool on) { agent.pcWarnings().set(warning, on); },
          [&profiles] { profiles.kioskBrowser().hide(); },
      })
    , confirmation_(task_)
    , taskBar_(task_)
{
    task_.registerWith(agent.hooks(), agent.dispatcher());
}

LessonServices::~LessonServices()
{
    agent_.hooks().readLesson = nullptr;
}

} // namespace varnel::client
