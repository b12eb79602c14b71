#include "master/core/console/ConsoleCommands.h"

#include "master/core/TMainObject.h"
#include "master/core/console/TActiveConnectLogic.h"
#include "master/core/db/SessionRestrictions.h"

#include "common/BrowserFlags.h"
#include "platform/Check.h"

#include <QDir>
#include <QTimer>

namespace varnel::master {

namespace {

bool everyNode(const ClientNode&)
{
    return true;
}

bool markedNode(const ClientNode& node)
{
    return node.marked;
}

// Ticks or unticks the check-list items of the positions that hold '1' in `flags`.
void setPositions(TActiveConnectLogic& console, const RestrictionFlags& flags, bool on)
{
    for (std::size_t position = 0; position < RestrictionCount; ++position)
        if (flags.isSet(position))
            console.setChecked(Restriction(position), on);
}

} // namespace

ConsoleCommands::ConsoleCommands(TMainObject& mainObject, TActiveConnectLogic& consoleLogic, QObject* parent)
    : QObject(parent), main(mainObject), console(consoleLogic)
{
}

// --- quick buttons ---

QString ConsoleCommands::quickButtonsPath() const
{
    return QDir(main.home()).filePath(QuickButtonSettings::FileName);
}

void ConsoleCommands::LoadQuickButtons()
{
    buttons = QuickButtonSettings::read(quickButtonsPath(), QuickButtonSettings::ConsoleRestrictDefault);
    console.setQuickButtonSettings(buttons.buttons);
    emit quickButtonsLoaded();
}

void ConsoleCommands::QuickButtonClick(int index)
{
    VARNEL_CHECK(index >= 0 && index < QuickButtonSettings::Count, return);
    const QuickButton& button = buttons.buttons[std::size_t(index)];
    const bool lit = console.quickButtons()[std::size_t(index)];
    if (!lit) {
        if (!button.Add)
            console.UncheckAll();
        setPositions(console, button.Restrict, true);
    } else {
        // With `Add` exactly its own positions go, also those that were ticked before it was lit.
        if (button.Add)
            setPositions(console, button.Restrict, false);
        else
            console.UncheckAll();
    }
    console.StoreChecks();
    console.setQuickButton(index, !lit);
    console.ApplyToNodes(everyNode);
    console.UncheckShutdown();
}

// --- programs ---

void ConsoleCommands::startProgram(const std::function<bool(const ClientNode&)>& pick)
{
    const auto& nodes = console.nodes();
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        if (!pick(nodes[i]))
            continue;
        console.setChecked(Restriction::StartProgram, true);
        console.ApplyToClient(int(i));
    }
    console.ReportStoreFailures();
    console.UncheckShutdown();
}

void ConsoleCommands::StartProgramForMarked()
{
    startProgram(markedNode);
}

void ConsoleCommands::StartProgramForAll()
{
    startProgram(everyNode);
}

void ConsoleCommands::StartProgramThroughActivate()
{
    console.setChecked(Restriction::StartProgram, true);
    console.ActivateMarked();
}

// --- lock screen and browser ---

void ConsoleCommands::LockScreens()
{
    console.setChecked(Restriction::Screen, true);
    console.MarkAll();
    console.ActivateMarked();
}

void ConsoleCommands::StartBrowser()
{
    console.StoreChecks();
    console.captionParts().browser = CaptionParts::BrowserText;
    console.ApplyToNodes(main.BrowserForMarkedOnly ? markedNode : everyNode);
    console.UncheckShutdown();
}

void ConsoleCommands::CloseBrowser()
{
    main.BrowserFlags = QString::fromLatin1(BrowserFlags::Off.data(), qsizetype(BrowserFlags::Off.size()));
    main.BrowserAddress.clear();
    main.BrowserClients.clear(); // also the PCs outside the tree: no sign-in brings the browser back
    console.captionParts().browser.clear();
    console.ApplyToNodes(everyNode);
    console.UncheckShutdown();
}

// --- whole profiles ---

bool ConsoleCommands::ActivateProfileForGroup()
{
    const int chosen = console.currentProfile();
    if (chosen < 0)
        return false;
    db::TRoule profile;
    try {
        db::TRoules& holder = main.Roules();
        if (!holder.Load(console.profiles()[chosen].ident))
            return false;
        profile = holder.Roule;
    } catch (const db::DatabaseError& error) {
        main.Prompt().error(error.message());
        return false;
    }
    const RestrictionFlags switches = db::TRoules::SwitchFlags(profile);
    console.SwitchQuickButtonsOff();
    for (std::size_t i = 0; i < console.nodes().size(); ++i) {
        // Starting the program and shutting down are no switches of a profile: their items stay.
        for (std::size_t position = 0; position < RestrictionCount; ++position)
            if (position != std::size_t(Restriction::StartProgram) && position != std::size_t(Restriction::Shutdown))
                console.setChecked(Restriction(position), switches.isSet(position));
        console.ApplyToClient(int(i));
    }
    console.ReportStoreFailures();
    console.UncheckShutdown();
    return true;
}

void ConsoleCommands::LiftProfileForGroup()
{
    const int chosen = console.currentProfile();
    if (chosen < 0)
        return;
    try {
        db::SessionRestrictions(main.Connection()).DeleteSessionProfile(main.SessionIdent(), console.profiles()[chosen].ident);
    } catch (const db::DatabaseError& error) {
        main.Prompt().error(error.message());
        return;
    }
    console.UncheckAll();
    for (std::size_t i = 0; i < console.nodes().size(); ++i)
        console.ApplyToClient(int(i));
    console.ReportStoreFailures();
    console.SwitchQuickButtonsOff();
}

void ConsoleCommands::SendStartProfile()
{
    if (!main.Prompt().confirm(StartProfileQuestion))
        return;
    console.BeginDeliveryReport();
    console.StartProfileSwitch = true;
    const bool sent = ActivateProfileForGroup();
    console.StartProfileSwitch = false;
    console.EndDeliveryReport([this, sent](QStringList unreached, int reached) {
        if (!sent)
            return;
        QString text = reached == 0 && !unreached.isEmpty() ? StartProfileSentToNoneMessage : StartProfileSentMessage;
        if (!unreached.isEmpty())
            text += net::DeliveryTally::notReachedText(unreached);
        // Told from the event loop, never from inside the command queue's completion.
        QTimer::singleShot(0, this, [this, text] { main.Prompt().information(text); });
    });
    // Each PC's lift queues behind its start profile.
    LiftProfileForGroup();
}

} // namespace varnel::master
