#include "master/core/TMainFormLogic.h"

#include "master/core/Logging.h"
#include "master/core/QuickButtonSettings.h"
#include "master/core/TVersion.h"

#include <QDir>
#include <QStringList>

#include <cstdio>

namespace varnel::master {

TMainFormLogic::TMainFormLogic(TMainObject& mainObject, StartupDialogs& startupDialogs, MasterServerSet servers,
    QObject* parent)
    : QObject(parent), main(mainObject), dialogs(startupDialogs), serverSet(std::move(servers)), clientRelease(mainObject)
{
    main.BigImageIntake = false;
}

TMainFormLogic::~TMainFormLogic()
{
    deactivateServers();
}

void TMainFormLogic::StartUp()
{
    const bool loaded = main.LoadSettings();
    if (!main.SettingsError().isEmpty()) {
        failWith(SettingsUnreadableMessage.arg(main.settingsPath(), main.SettingsError()));
        return;
    }
    if (loaded) {
        afterSettings();
        return;
    }
    dialogs.editSettings([this](bool saved) {
        if (saved && !main.DataBaseDir.isEmpty())
            afterSettings();
        else
            fail(0);
    });
}

void TMainFormLogic::afterSettings()
{
    if (!isUsableBasePort(main.BasePort)) {
        failWith(BasePortRefusedMessage.arg(main.BasePort).arg(qint64(main.BasePort) + HighestPortOffset));
        return;
    }
    const TVersion version;
    main.VersionText = version.VersionText();
    main.FileDateText = version.FileDate;
    emit versionKnown();
    if (main.ServerType.isEmpty())
        main.ServerType = db::LocalServerType;
    // A fresh install has its quick buttons from the first start, not only once the settings
    // dialog saved them.
    const QString buttons = QDir(main.home()).filePath(QuickButtonSettings::FileName);
    try {
        QuickButtonSettings::writeDefaultsWhenMissing(buttons);
    } catch (const std::exception& error) {
        qCWarning(masterLog) << "quick buttons not written to" << buttons << ":" << error.what();
    }
    try {
        main.OpenDatabase();
    } catch (const std::exception& error) {
        failWith(DatabaseFailureMessage + QLatin1Char('\r') + QString::fromStdString(error.what()));
        return;
    }
    bool hasAdministrator = false;
    try {
        hasAdministrator = main.AdministratorExists();
    } catch (const std::exception& error) {
        main.Prompt().error(QString::fromStdString(error.what()));
    }
    if (hasAdministrator) {
        afterAdministrator();
        return;
    }
    dialogs.createAdministrator([this](bool created) {
        if (!created)
            fail(0);
        else if (main.SignedInUser.USR_IDENT.isEmpty())
            afterAdministrator();
        else
            afterSignIn(); // the new administrator is signed in already
    });
}

void TMainFormLogic::afterAdministrator()
{
    dialogs.signIn([this](bool signedIn) {
        if (signedIn)
            afterSignIn();
        else
            fail(0);
    });
}

// Only now, with the database open and a teacher signed in, may requests arrive.
void TMainFormLogic::afterSignIn()
{
    main.BigImageIntake = false;
    const MasterPorts ports = main.Ports();
    QStringList refused;
    for (auto* slot : {&serverSet.ImageServer, &serverSet.IPServer, &serverSet.FtpServer}) {
        if (!*slot)
            continue;
        try {
            (*slot)->activate(ports);
        } catch (const std::exception& error) {
            refused << QString::fromStdString(error.what());
        }
    }
    // A console without its servers would reach no pupil PC while looking as if it did.
    if (!refused.isEmpty()) {
        deactivateServers();
        failWith(PortsRefusedMessage + QLatin1Char('\r') + refused.join(QLatin1Char('\r')) + QLatin1Char('\r') + PortsTakenHint);
        return;
    }
    main.SetScreenshotTimer();
    running = true;
    emit started();
}

void TMainFormLogic::fail(int exitCode)
{
    emit endRequested(exitCode);
}

void TMainFormLogic::failWith(const QString& message)
{
    const QString text = message + QLatin1Char('\r') + ProgramEndsMessage;
    std::fprintf(stderr, "VarnelMaster: %s\n", qPrintable(QString(text).replace(QLatin1Char('\r'), QLatin1Char(' '))));
    dialogs.showFatalError(text, [this] { fail(1); });
}

bool TMainFormLogic::ReleaseClients(std::function<void()> closeAgain)
{
    if (release == Release::Waiting)
        return true;
    if (release == Release::Done || !running || !main.ResetOnClose || !main.isDatabaseOpen())
        return false;
    const bool waiting = clientRelease.ReleaseAll([this, closeAgain = std::move(closeAgain)](const QStringList&) {
        release = Release::Done;
        if (closeAgain)
            closeAgain();
    });
    release = waiting ? Release::Waiting : Release::Done;
    return waiting;
}

bool TMainFormLogic::Stop()
{
    main.SaveSettingsOrTell();
    const bool signOutAll = main.isDatabaseOpen() && running;
    if (signOutAll && main.DelByTeacher) {
        try {
            main.DeleteSessionRestrictions();
        } catch (const std::exception& error) {
            main.Prompt().error(QString::fromStdString(error.what()));
            return false;
        }
    }
    // The servers first: sign-ins still on their way to the database are written before the
    // sign-out of all.
    deactivateServers();
    if (signOutAll)
        main.ClearConnected();
    running = false;
    return true;
}

void TMainFormLogic::deactivateServers()
{
    for (auto* slot : {&serverSet.FtpServer, &serverSet.IPServer, &serverSet.ImageServer})
        if (*slot)
            (*slot)->deactivate();
}

int TMainFormLogic::connectionCount() const
{
    return serverSet.IPServer ? serverSet.IPServer->connectionCount() : 0;
}

void TMainFormLogic::applicationActivated(bool active, bool thumbnailGridMaximised)
{
    if (!active)
        main.ScreenshotIntake = false;
    else if (thumbnailGridMaximised)
        main.ScreenshotIntake = true;
}

} // namespace varnel::master
