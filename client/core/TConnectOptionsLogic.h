#pragma once
// The connection dialog's logic (`TConnectOptionsDlg`): asks the master for its rooms
// (`GetGroups`), registers this PC in one (`Register`), writes "VarnelClient.ini", lets the install
// dialog set the PC up and restarts it. The window only shows the boxes and passes on the clicks.
// The dialog has a connection of its own, so it reaches the master also while the agent is signed
// in (moving a registered PC to another room or port). Every wait for the master ends after a
// time-out, which counts as a failure, and every failure is shown with its cause.
#include "client/core/MasterConnection.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <optional>
#include <string>

namespace varnel {
class SystemPower;
struct TreeList;
} // namespace varnel

namespace varnel::client {

class RegistrationPrompt;
class TMainObject;
class TreeManager;

namespace connect_text {
inline const QString PortMissing = QStringLiteral("Der Port muss angegeben werden!");
inline const QString PortInvalid = QStringLiteral("Der Port muss eine Zahl von 1 bis 65535 sein!");
inline const QString Connected =
    QStringLiteral("Verbindungsaufbau erfolgreich!\rSie können sich jetzt zu einer Gruppe registrieren!");
inline const QString NotConnected = QStringLiteral(
    "Verbindung nicht möglich, da der Server nicht antwortet!\rÜberprüfen Sie Ihre Angaben und gehen Sie sicher, "
    "dass der Server läuft!");
// After NotConnected, or after RegisterFailed and the master's first row: followed by the cause.
inline const QString Cause = QStringLiteral("\rGrund: ");
inline const QString NoRoomList = QStringLiteral("Die Antwort des Servers ist keine Raumliste.");
inline const QString Registered = QStringLiteral(
    "Registrierung war erfolgreich!\rDer Varnel Client wird nach dem Neustart aktiviert!\rDer Rechner wird jetzt neu "
    "gestartet.");
// After a registration whose installation left steps undone: followed by those steps, one a line,
// and RestartFollows.
inline const QString RegisteredIncomplete = QStringLiteral(
    "Registrierung war erfolgreich, aber diese Schritte der Einrichtung sind fehlgeschlagen:");
inline const QString RestartFollows =
    QStringLiteral("Der Varnel Client wird nach dem Neustart aktiviert!\rDer Rechner wird jetzt neu gestartet.");
// The PC could not be restarted; followed by the reason.
inline const QString RestartFailed = QStringLiteral(
    "Der Rechner konnte nicht neu gestartet werden. Bitte starten Sie ihn von Hand neu, erst dann ist der Varnel "
    "Client aktiviert.\rGrund: ");
inline const QString RegisterFailed = QStringLiteral("Registrierung fehlgeschlagen!\r");
// After "Registrierung fehlgeschlagen!" when the registration could not be kept on this PC.
inline const QString NotStored =
    QStringLiteral("Die Registrierung konnte nicht in \"VarnelClient.ini\" gespeichert werden.");
inline const QString NoAnswer = QStringLiteral("Der Server antwortet nicht.");
inline const QString NoGroups = QStringLiteral("NO GROUPS FOUND");
} // namespace connect_text

struct ConnectOptionsTimings {
    int connectTimeoutMs = 5000;
    int replyTimeoutMs = 10000;
};

class TConnectOptionsLogic : public QObject {
    Q_OBJECT
public:
    struct Parts {
        TMainObject& settings;
        TreeManager& documents;
        SystemPower& power;
        RegistrationPrompt& prompt;
    };
    using Timings = ConnectOptionsTimings;
    // What the boxes hold; the window writes them before it passes on a click.
    struct Boxes {
        QString server;
        QString port;
        QString clientName;
        QString room;
        bool proxy = true;
        QString proxyPort = QStringLiteral("3128");
    };
    // Which controls may be used.
    struct Enabled {
        bool connect = false;
        bool registerButton = false;
        bool programme = false;
        bool room = false;
    };

    TConnectOptionsLogic(Parts parts, Timings timings = {}, QObject* parent = nullptr);

    Boxes boxes;
    QStringList rooms;
    const Enabled& enabled() const { return enabled_; }
    // A request to the master is on its way; clicks wait for its end.
    bool busy() const { return busy_; }
    // The dialog's own connection to the master.
    const MasterConnection& connection() const { return connection_; }

    // The dialog opens: the boxes from the settings, the buttons off, the proxy box ticked.
    void FormActivate();
    // Server, port or client name changed: Connect may be used while all three are filled.
    void editsChanged();
    // The computer-name button: the client name takes the PC's name (at most 15 characters).
    void ComputerNameClick(const QString& hostName);
    // A room was chosen (or typed): Register may be used.
    void roomChosen(const QString& room);
    void ConnectClick();
    void RegisterClick();
    // The dialog has closed: its connection ends.
    void FormClose();

    // A decimal port number 1..65535, or nothing.
    static std::optional<quint16> parsePort(const QString& text);
    // The `Register` line for this PC, CR LF included.
    std::string registerLine() const;

signals:
    // Boxes, room list or enabled controls changed.
    void changed();
    void focusProxyPort();
    // The dialog closes; `ok` after a successful registration.
    void finished(bool ok);

private:
    bool writeProxySetting();
    void askForGroups();
    void connectFailed(const QString& cause);
    void groupsArrived(const TreeList& reply);
    void registerAnswered(const TreeList& reply, quint16 port);
    // False when "VarnelClient.ini" could not be written.
    bool storeRegistration();
    // The message after the installation: success, or the steps that failed.
    static QString registeredText(const QStringList& failedSteps);
    void restart();
    // Saves the master's reply as `LOCALPATH` + `ClientGUID` + ".dat" and loads it into
    // `RestrictTree`; false when it is no tree list.
    bool takeReply(const std::string& bytes, TreeList& reply);
    void setBusy(bool busy);

    Parts parts_;
    Timings timings_;
    MasterConnection connection_;
    Enabled enabled_;
    bool busy_ = false;
};

} // namespace varnel::client
