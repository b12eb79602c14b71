#include "master/core/ConsoleProfile.h"

#include "master/core/TMainObject.h"

#include "common/BrowserFlags.h"
#include "common/Cp1252.h"
#include "common/RestrictionProfile.h"

namespace varnel::master {

namespace {

// Texts on the wire are cp1252.
std::string wire(const QString& text)
{
    return utf8ToCp1252(text.toStdString());
}

} // namespace

TreeList ConsoleProfile::build(const TMainObject& main) const
{
    RestrictionProfile::Content content;
    content.command =
        std::string(startDefault ? RestrictionProfile::StartDefaultCommand : RestrictionProfile::RestrictCommand);
    content.lockAndBrowser = browser
        ? RestrictionProfile::LockAndBrowser{wire(main.Disabletext), wire(main.BrowserFlags), wire(main.BrowserAddress)}
        : RestrictionProfile::LockAndBrowser{wire(main.Disabletext), std::string(BrowserFlags::Off), std::string()};
    content.clientIdent = wire(clientIdent);
    content.flags = flags;
    content.resetOnClose = main.ResetOnClose;
    content.restoreOnStart = main.RestoreOnStart;
    content.delByStudent = main.DelByStudent;
    for (const QString& link : menuLinks)
        content.menuPrograms.push_back(wire(link));
    if (!startLink.isEmpty())
        content.startProgram = wire(startLink);
    return RestrictionProfile::build(content);
}

RestrictionFlags flagsForSignIn(const QString& storedFlags)
{
    RestrictionFlags flags(storedFlags.toStdString());
    if (flags.text().size() < ConsoleFlagsLength)
        flags = RestrictionFlags::allOff();
    flags.set(Restriction::StartProgram, false);
    flags.set(Restriction::Shutdown, false);
    return flags;
}

} // namespace varnel::master
