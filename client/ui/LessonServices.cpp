#include "client/ui/LessonServices.h"

#include "client/core/ClientAgent.h"
#include "client/core/TMainObject.h"
#include "client/ui/ProfileServices.h"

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
