#include "client/core/LessonRestrictions.h"

#include "client/core/ComponentSwitches.h"
#include "client/core/FirewallCommandSender.h"
#include "client/core/GuardedStep.h"
#include "common/LessonFlags.h"
#include "common/LessonRecord.h"

#include <optional>

namespace varnel::client {

namespace {

// Positions of the check list whose restriction is one of the component's switches: they name
// the same restriction as in a profile, so the same switch. Ctrl+Alt+Del is locked here whatever
// the setting `CtrlAltDel` says; the replacement start menu (position 12) follows row 16 instead,
// and positions 15 to 18 have no action in a lesson.
std::optional<LockSwitch> switchOfPosition(std::size_t position)
{
    const auto restriction = static_cast<std::size_t>(LessonRestrictionFlags::items()[position].restriction);
    return restriction < ComponentSwitches.size() ? std::optional<LockSwitch>(ComponentSwitches[restriction]) : std::nullopt;
}

constexpr std::size_t InternetPosition = 19;
constexpr std::size_t MultimediaKeysPosition = 20;
constexpr std::size_t RemovableMediaPosition = 21;

} // namespace

LessonRestrictions::LessonRestrictions(Parts parts)
    : parts_(std::move(parts))
{
}

void LessonRestrictions::ApplyLessonRestrictions(const LessonRecord& record, const TreeList& PrgTree)
{
    const std::string& flags = record.text(LessonRecord::Restrictions);
    const auto isSet = [&flags](std::size_t position) { return LessonRestrictionFlags::isSet(flags, position); };
    for (LockSwitch which : ComponentSwitches)
        guarded("lock switch", [&] { setLock(which, false); });
    for (std::size_t position = 0; position < LessonRestrictionFlags::Length; ++position) {
        const std::optional<LockSwitch> which = switchOfPosition(position);
        if (which && isSet(position))
            guarded("lock switch", [&] { setLock(*which, true); });
    }
    guarded("firewall", [&] { parts_.firewall.SendFirewallCommand(isSet(InternetPosition) ? 1 : 0); });
    guarded("shell hook", [&] { setLock(LockSwitch::ShellHook, isSet(MultimediaKeysPosition)); });
    guarded("drive lock", [&] {
        if (parts_.setDriveLock)
            parts_.setDriveLock(!isSet(RemovableMediaPosition));
    });
    if (record.flag(LessonRecord::IsStartMenu))
        guarded("start menu", [&] {
            if (parts_.buildLessonStartMenu)
                parts_.buildLessonStartMenu(PrgTree);
        });
}

void LessonRestrictions::lessonEnded()
{
    guarded("start menu", [&] {
        if (parts_.endLessonStartMenu)
            parts_.endLessonStartMenu();
    });
}

void LessonRestrictions::lessonReopened(const LessonRecord& record, const TreeList& PrgTree)
{
    if (record.flag(LessonRecord::IsRestriction) && record.flag(LessonRecord::IsStartMenu))
        guarded("start menu", [&] {
            if (parts_.buildLessonStartMenu)
                parts_.buildLessonStartMenu(PrgTree);
        });
}

void LessonRestrictions::setLock(LockSwitch which, bool on)
{
    const Result result = parts_.lock.setSwitch(which, on);
    if (!result && parts_.log)
        parts_.log(QStringLiteral("LESSON - ") + QString::fromUtf8(lockSwitchName(which).data(), qsizetype(lockSwitchName(which).size()))
                   + QStringLiteral(" - ") + QString::fromStdString(result.error()));
}

void LessonRestrictions::guarded(std::string_view action, const std::function<void()>& step)
{
    guardedStep(QStringLiteral("LESSON"), action, step, parts_.log);
}

} // namespace varnel::client
