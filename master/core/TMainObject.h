#pragma once
// The master's central object: its settings ("VarnelMaster.INI" in the program's home, with a copy
// in the registry key store on every save), the database connection, the signed-in teacher and the
// record holders. Created once by the main window and handed to whoever needs it; main thread only.
#include "master/core/MasterPorts.h"
#include "master/core/UserPrompt.h"
#include "master/core/admin/ExtrasOpeners.h"
#include "master/core/db/DataAccess.h"
#include "master/core/db/Database.h"
#include "master/core/db/Records.h"
#include "master/core/db/TGroups.h"
#include "master/core/db/TRoules.h"
#include "master/core/db/TUsers.h"
#include "master/core/net/CommandQueue.h"
#include "master/core/server/MasterEvents.h"
#include "master/core/server/MissingProgramsReports.h"
#include "master/core/server/PcWarningsStore.h"
#include "master/core/server/ProgramTreeRequest.h"

#include <QMetaMethod>
#include <QObject>
#include <QSet>
#include <QString>
#include <QTimer>
#include <functional>
#include <memory>
#include <optional>
#include <variant>
#include <vector>

namespace varnel::master {

// "%1": the settings file, "%2": why it could not be written.
inline const QString SettingsNotSavedMessage = QStringLiteral("Die Einstellungen konnten nicht in \"%1\" gespeichert werden: %2");

// One pupil PC of the classroom console's tree as the message dialog reaches it.
struct ConsoleTreeRow {
    QString address; // TCPConnectID
    bool marked = false;
    QString name;    // "PC Name", for the PCs a message did not reach
};
using ConsoleTreeRows = std::function<std::vector<ConsoleTreeRow>()>;

class TMainObject : public QObject {
    Q_OBJECT

public:
    static inline const QString AdministratorIdent = QStringLiteral("{7D3E9A21-5B8C-4F60-9E2D-A41C6B0F8357}");
    static inline const QString SettingsFileName = QStringLiteral("VarnelMaster.INI");
    static inline const QString RegistryKeyPath =
        QStringLiteral("HKEY_LOCAL_MACHINE\\SOFTWARE\\RADEVEZIZU\\TABLARO\\TEACHER\\ENVIRO");
    // Below the home: the registry key store and the database password file.
    static inline const QString RegistryFolderName = QStringLiteral("Registry");
    static inline const QString PasswordFileName = QStringLiteral("VarnelMaster.dbpass");

    // `home` is the program's folder (platform/ProgramHome.h); `prompt` answers the operations'
    // questions and shows their messages.
    TMainObject(const QString& home, UserPrompt& prompt, QObject* parent = nullptr);
    ~TMainObject() override;

    // Settings and state, named as the system names them. The settings' sections, keys and
    // defaults are declared once, in the settings table of TMainObject.cpp; the members hold
    // their defaults from construction on.
    QString AdminIdent;
    db::TUser SignedInUser;
    QString DataBaseDir;       // without a trailing slash
    QString DataDir;           // with a trailing slash
    QString ConnectionString;  // what the connection was opened with; never holds the password
    QObject* OwnerWindow = nullptr;
    QString VersionText;
    QString FileDateText;
    QString ServerType;
    int BasePort;
    bool DelByTeacher;
    bool DelByStudent;
    bool ResetOnClose;
    bool RestoreOnStart;
    int Compress;
    int ImageRep;
    bool ScreenshotTimerOn = true;
    QString LastUpdateVer;
    bool BigImageIntake = false;
    bool ScreenshotIntake = false;
    bool ProgramTreeIntake = false;
    bool SittingPlanIntake = false;
    // While SittingPlanIntake is on: the PC whose picture the snapshot display waits for (empty:
    // the next picture of any PC). Set by RequestSnapshot; the intake ends the route with that picture.
    QString SnapshotAddress;
    bool ShowNews;
    // The information window's news (section NEWS, beside SHOW): the host its probe connects to
    // ("host" for port 80, or "host:port") and the page shown when it answers; empty, nothing is probed.
    QString NewsHost;
    QString NewsPage;
    QString Disabletext;
    bool BrowserForMarkedOnly = false;
    QString BrowserFlags;
    QString BrowserAddress;
    // The PCs (client idents) the kiosk browser was started for: those whose last profile from the
    // console carried it switched on. A PC that signs in again gets the browser only when it is one
    // of them, so a page opened for some pupils never appears on another PC that restarts.
    QSet<QString> BrowserClients;
    // Called with every profile the console sends: keeps BrowserClients as the browser flags say.
    void NoteBrowserSentTo(const QString& clientIdent);
    bool BrowserStartedFor(const QString& clientIdent) const;
    // The database server of ADS_REMOTE_SERVER and ADS_AIS_SERVER (section DATABASE).
    QString DatabaseHost;
    int DatabasePort;
    QString DatabaseName;
    QString DatabaseUser;
    QString DatabasePasswordFile; // a file below the home by default
    // The shared command client `IPClient`: every command to a pupil PC goes through this queue.
    net::CommandQueue IPClient;
    // What the request workers tell the windows; windows connect to it.
    MasterEvents Events;
    // What the signed-in PCs could not offer of their start menus (the MissingApps lines).
    MissingProgramsReports MissingPrograms;
    // What the console warns of on a PC's row (the PcWarnings lines, a PC claimed by two
    // addresses, an agent that ended while its PC was locked).
    PcWarningsStore PcWarnings;
    // The windows behind "Extras", registered by their areas.
    admin::ExtrasOpeners Extras;
    // The program-tree request in progress (remembered room, asked PC); it switches ProgramTreeIntake.
    ProgramTreeRequest ProgramTree{ProgramTreeIntake};

    const QString& home() const { return homeFolder; }
    QString settingsPath() const;
    QString registryRoot() const;

    // The settings that take effect only when the master starts: the database with its folders
    // and server type, and the base port. Before start-up has opened the database they change at
    // once; afterwards a change, and what LoadSettings reads for them, waits for the next start
    // (SaveSettings writes it), so the running master keeps the ports and folders it started with.
    struct StartSettings {
        QString DataBaseDir;
        QString DataDir;
        QString ServerType;
        int BasePort = DefaultBasePort;
    };
    using StartValues = std::vector<std::variant<QString, int, bool>>;
    StartSettings NextStart() const;
    void SetNextStart(const StartSettings& settings);

    // Reads the INI file (missing keys and a missing file give the defaults); true when
    // DataBaseDir (of the next start) is not empty. Sets the screenshot timer. A file that exists
    // but cannot be read leaves its reason in SettingsError(): it must not silently mean the defaults.
    bool LoadSettings();
    // Writes the registry copy (errors ignored), then the INI file; sets the screenshot timer.
    // False only when the INI file could not be written (the reason in SettingsError()).
    bool SaveSettings();
    // SaveSettings; when the file cannot be written the teacher is told why.
    bool SaveSettingsOrTell();
    // Why the last LoadSettings or SaveSettings failed to read or write the file; empty when it did not.
    const QString& SettingsError() const { return settingsError; }

    // Opens the database the settings name; throws db::DatabaseError with the engine's message.
    void OpenDatabase();
    bool isDatabaseOpen() const { return database != nullptr; }
    db::Database& Connection();
    db::DataAccess& Data();
    UserPrompt& Prompt() { return prompt; }

    QString NewIdent();
    bool DeleteWithHistory(const QString& table, const QString& keyColumn, bool confirm, const QString& key);
    bool CheckDuplicate(const QString& table, const QString& column, const QString& value);

    // The holders, made on first request.
    db::TUsers& Users();
    db::TGroups& Groups();
    db::TRoules& Roules();

    MasterPorts Ports() const { return MasterPorts::from(BasePort); }
    // The thumbnail grid's screenshot timer: every ImageRep seconds, off when ImageRep is 0.
    QTimer& ScreenshotTimer() { return screenshotTimer; }
    void SetScreenshotTimer();

    // The session ident: the signed-in teacher's USR_IDENT.
    const QString& SessionIdent() const { return SignedInUser.USR_IDENT; }

    // True when the administrator's account exists.
    bool AdministratorExists();
    // Creates the administrator's account (ident AdministratorIdent) with this login name and
    // password, both as the sign-in delivers them (upper case). False after the account holder has
    // shown the database's error; throws db::DatabaseError when no database is open.
    bool CreateAdministrator(const QString& loginName, const QString& password);

    // The closing steps: the session's restriction rows (throws db::DatabaseError), then the list
    // of signed-in clients (errors logged).
    void DeleteSessionRestrictions();
    void ClearConnected();

    // The client ident of the signed-in client of this room and sign, or empty.
    QString FindConnectedClient(const QString& room, const QString& sign);

    // Asks for the message dialog of the client signed in with this room and sign (both trimmed),
    // titled room + " / " + sign (clientMessageRequested). Without such a client no dialog opens
    // and the teacher is told that no message would reach it (MessageNotReachedText).
    void OpenClientMessage(const QString& room, const QString& sign);
    static inline const QString MessageNotReachedText =
        QStringLiteral("Eine Mitteilung würde %1 nicht erreichen: Der PC ist nicht angemeldet.");
    // Asks for the message dialog for the classroom console's tree (treeMessageRequested) in the
    // message dialog's mode 0 (marked PCs), 1 (the group) or 2 (all); `rows` reads the tree when
    // the message goes out.
    void OpenTreeMessage(int mode, ConsoleTreeRows rows);
    // Asks for "Laufende Anwendungen" of the PC at `address` (runningAppsRequested); every opener
    // goes this way.
    void OpenRunningApps(const QString& address, const QString& room, const QString& title);
    // The snapshot display of the live seat plan shows the next snapshot as the one of `pcName` in
    // `room` at `address` (snapshotSourceRequested: its `SetSnapshotSource`).
    void SetSnapshotSource(const QString& address, const QString& pcName, const QString& room);
    // Asks the PC at `address` for one picture ("GiveScreen," and `Compress`) and routes that
    // picture alone to the snapshot display: pictures of other PCs go on to their views meanwhile,
    // and the route ends with it.
    void RequestSnapshot(const QString& address);
    // Asks for the live seat plan with the seat of `pcName` marked (seatPlanRequested).
    void ShowPlanFor(const QString& pcName);
    // Asks for the VNC window of the PC at `address` (vncWindowRequested): the window starts the
    // PC's VNC server and opens a second later.
    void OpenVncWindow(const QString& address, const QString& pcName, const QString& room);
    // True once a window has registered for the request `signal` (connected to it): a command
    // whose window has not been built stays disabled.
    template <typename... Arguments>
    bool hasOpener(void (TMainObject::*signal)(Arguments...)) const
    {
        return isSignalConnected(QMetaMethod::fromSignal(signal));
    }
    // Asks for the program choice of a profile with a copy of its record (programChoiceRequested).
    void ChoosePrograms(const db::TRoule& roule);
    // The program choice for the profile `profileIdent` has closed (programChoiceClosed).
    void ProgramChoiceClosed(const QString& profileIdent);

    // Stores the database password in its owner-only file.
    void SetDatabasePassword(const QString& password);

signals:
    // The window that has the message dialog opens it for this client.
    void clientMessageRequested(const QString& clientIdent, const QString& title);
    // The window that has the message dialog opens it for the classroom console's tree.
    void treeMessageRequested(int mode, const ConsoleTreeRows& rows);
    // The window that has the running-applications dialog opens it for this PC.
    void runningAppsRequested(const QString& address, const QString& room, const QString& title);
    // The live seat plan's snapshot display takes the next snapshot as this PC's.
    void snapshotSourceRequested(const QString& address, const QString& pcName, const QString& room);
    // The live seat plan shows itself with this PC's seat marked.
    void seatPlanRequested(const QString& pcName);
    // The VNC window starts this PC's VNC server and opens for it a second later.
    void vncWindowRequested(const QString& address, const QString& pcName, const QString& room);
    // The window that has the program choice opens it with this copy of a profile's record.
    void programChoiceRequested(const db::TRoule& roule);
    void programChoiceClosed(const QString& profileIdent);
    // The profile holder's requests for the profile editor and the editor's end (TRoules), here
    // so that windows made before the database is open can connect.
    void profileDialogRequested(int mode, const QString& ident);
    void profileDialogClosed(const QString& ident, bool changed);

private:
    bool writeSettings();
    void writeRegistryCopy();
    void setDefaults();

    QString homeFolder;
    QString settingsError;
    std::optional<StartValues> nextStart;
    UserPrompt& prompt;
    QTimer screenshotTimer;
    std::unique_ptr<db::Database> database;
    std::unique_ptr<db::DataAccess> access;
    std::unique_ptr<db::TUsers> users;
    std::unique_ptr<db::TGroups> groups;
    std::unique_ptr<db::TRoules> roules;
};

} // namespace varnel::master
