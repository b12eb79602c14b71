#pragma once
// What the main window does at start and stop, without its widgets: settings, version, database,
// the first administrator, the sign-in, the ports and the servers in their order, the screenshot
// timer; and on close the PCs freed (when the settings say so), the settings, the session's
// restriction rows and the signed-in clients.
#include "master/core/ClientRelease.h"
#include "master/core/MasterServer.h"
#include "master/core/StartupDialogs.h"
#include "master/core/TMainObject.h"

#include <QObject>

#include <functional>

namespace varnel::master {

inline const QString DatabaseFailureMessage = QStringLiteral("Fehler bei Versuch auf Datenbank zuzugreifen : ");
inline const QString ProgramEndsMessage = QStringLiteral("Das Programm wird beendet.");
// "%1": the settings file, "%2": why it cannot be read or written.
inline const QString SettingsUnreadableMessage = QStringLiteral("Die Einstellungsdatei \"%1\" kann nicht gelesen werden: %2");
// "%1": the base port, "%2": the highest port of its plan.
inline const QString BasePortRefusedMessage =
    QStringLiteral("Der Basisport %1 (TCPIPPort) ist nicht möglich: die Ports %1 bis %2 müssen zwischen 1 und 65535 liegen.");

// The servers could not listen: one message with a line per port, then the hint.
inline const QString PortsRefusedMessage = QStringLiteral("Varnel Master kann die Schüler-PCs nicht bedienen:");
inline const QString PortsTakenHint = QStringLiteral(
    "Ein anderes Programm benutzt diese Ports, vielleicht ein zweites Varnel Master mit einem anderen Ordner.");

class TMainFormLogic : public QObject {
    Q_OBJECT

public:
    TMainFormLogic(TMainObject& main, StartupDialogs& dialogs, MasterServerSet servers, QObject* parent = nullptr);
    ~TMainFormLogic() override;

    // Runs the start-up; ends in started() or in endRequested() (nothing listens then).
    void StartUp();
    // The first closing step: with "Clients beim Beenden des Masters freigeben" (`ResetOnClose`)
    // on, every signed-in PC is freed of all its restrictions. True when the close must wait:
    // `closeAgain` is called once every PC has been told or has failed (each within its connect
    // time-out), and the window closes again. False when nothing is to wait for (the setting off,
    // no PC signed in, or the PCs told already): the close goes on with Stop.
    bool ReleaseClients(std::function<void()> closeAgain);
    // The closing steps; false when the window must stay open (the session's rows could not be
    // deleted, which the teacher has been told).
    bool Stop();

    bool isStarted() const { return running; }
    int connectionCount() const;
    MasterServerSet& servers() { return serverSet; }

    // The program lost or regained the focus: the thumbnail grid's intake follows it.
    void applicationActivated(bool active, bool thumbnailGridMaximised);

    // Set while the speed bar replaces the main window; the stream intake reads it.
    bool SpeedBarMode = false;

signals:
    // `VersionText` and `FileDateText` are known (the information window fills itself).
    void versionKnown();
    void started();
    void endRequested(int exitCode);

private:
    void afterSettings();
    void afterAdministrator();
    void afterSignIn();
    void fail(int exitCode);
    // Shows the message, with the sentence that the program ends, and ends it.
    void failWith(const QString& message);
    void deactivateServers();

    TMainObject& main;
    StartupDialogs& dialogs;
    MasterServerSet serverSet;
    bool running = false;
    enum class Release { NotYet, Waiting, Done } release = Release::NotYet;
    ClientRelease clientRelease;
};

} // namespace varnel::master
