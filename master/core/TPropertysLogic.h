#pragma once
// The settings dialog `TPropertysDlg` ("Programmverwaltung") without its widgets: what its three
// tabs show ("Grundlagen" from the central object, "VNC Einstellungen" from "VarnelVNC.INI",
// "Schnellstart - Tasten" from "VarnelButtons.INI"), the checked save into all three, and the
// VNC server action sent to every signed-in pupil PC. Main thread only.
#include "master/core/QuickButtonSettings.h"
#include "master/core/vnc/VncViewerSettings.h"

#include <QString>
#include <QStringList>

#include <array>

namespace varnel::master {

class TMainObject;

// What the dialog shows and collects; a new one holds the dialog's form values.
struct PropertysForm {
    // "Grundlagen"
    QString DataBaseDir;
    QString DataDir;
    int serverTypeItem = 2;                // `ComboBox1`: Remote, Internet, Local; -1 for none chosen
    QString port = QStringLiteral("57000"); // `Edit2` as typed
    bool DelByTeacher = false;
    bool DelByStudent = false;
    bool ResetOnClose = false;
    bool RestoreOnStart = true;
    int Compress = 60; // `TrackBar1`
    int ImageRep = 0;  // `TrackBar2`, seconds
    // "VNC Einstellungen": every key of the file; `coedc` as the file holds it
    VncViewerSettings vnc;
    // "Schnellstart - Tasten"
    std::array<QuickButton, QuickButtonSettings::Count> buttons = defaultButtons();

    static std::array<QuickButton, QuickButtonSettings::Count> defaultButtons();
};

class TPropertysLogic {
public:
    static inline const QStringList ServerTypeItems{QStringLiteral("Remote  (ADS DB-Server vorhanden)"),
        QStringLiteral("Internet (ADS AIS-Server vorhanden)"), QStringLiteral("Local (Local Server Connection)")};
    static constexpr int LocalServerItem = 2;
    static inline const QStringList CodecItems{QStringLiteral("Hextile"), QStringLiteral("CoRRE"),
        QStringLiteral("RRE"), QStringLiteral("RAW"), QStringLiteral("CopyRect")};
    static constexpr int DefaultCodecItem = 3;
    static inline const QStringList ColourDepthItems{
        QStringLiteral("8 bit"), QStringLiteral("16 bit"), QStringLiteral("32 bit")};
    enum VncAction { NoAction, ChangePort, DisablePasswords, EnablePasswords, StartWinVnc };
    static inline const QStringList VncActionItems{QStringLiteral("Keine Aktion"), QStringLiteral("Port ändern"),
        QStringLiteral("Passwörter deaktivieren"), QStringLiteral("Passwörter aktivieren"),
        QStringLiteral("WinVNC starten")};
    static constexpr int MinVncPort = 1;
    static constexpr int MaxVncPort = 65535;

    static inline const QString DatabaseFolderTitle =
        QStringLiteral("Geben Sie das Daten Stammverzeichnis an: ");
    static inline const QString DataFolderTitle =
        QStringLiteral("Geben Sie den Standort des globalen Datenverzeichnisses an : ");
    static inline const QString PortNotANumberMessage =
        QStringLiteral("Der TCP/IP-Port \"%1\" ist keine ganze Zahl. Es wurde nichts gespeichert.");
    static inline const QString PortOutOfRangeMessage = QStringLiteral(
        "Der TCP/IP-Port %1 ist nicht möglich: die Ports %1 bis %2 müssen zwischen 1 und 65535 liegen. "
        "Es wurde nichts gespeichert.");
    static inline const QString VncPortOutOfRangeMessage =
        QStringLiteral("Der VNC-Port %1 muss zwischen 1 und 65535 liegen. Es wurde nichts gespeichert.");

    explicit TPropertysLogic(TMainObject& main);

    QString vncPath() const;
    QString buttonsPath() const;

    // What the dialog shows when it opens: the form values while the settings name no database
    // folder (a first start; the port is the settings' one even then), otherwise the settings, the
    // two files' values and their defaults. Folders, server type and port are those the next
    // start will use.
    PropertysForm Load() const;
    // Checks the port first: one that is no whole number, or whose ports P to P+10 leave
    // 1..65535, changes nothing. Then the central object (folders, server type and port for the
    // next start, the rest at once) with its file, "VarnelVNC.INI" and "VarnelButtons.INI". False
    // after the teacher has been told what failed.
    bool Save(const PropertysForm& form);
    // "Speichern": `Save`, and the teacher is told that it saved.
    bool SaveAndTell(const PropertysForm& form);
    static inline const QString SavedMessage = QStringLiteral("Die Einstellungen wurden gespeichert.");

    // The codec list's item that shows `coedc` of the file: its own position, or "RAW" for a
    // missing key or a value outside the list (the viewer then keeps its own codec, Tight first).
    static int codecItemOf(std::optional<int> coedc);
    // What `coedc` becomes when the list shows `chosenItem`: the file's value while the teacher
    // left the item the file gave, so saving never turns Tight into RAW.
    static std::optional<int> codecToStore(std::optional<int> inFile, int chosenItem);
    // "Ausführen": the action's line with `port` to every signed-in pupil PC through the command
    // queue; an unreachable PC is skipped. The number of PCs the line went out to.
    int RunVncAction(VncAction action, int port);

    // `Label34` under the refresh rate.
    static QString RefreshRateLabel(int seconds);
    // The list item of a `ServerType`: the last of "REMOTE", "AIS", "LOCAL" it contains; Local
    // when none.
    static int serverTypeItemOf(const QString& serverType);
    // The `ServerType` of a list item; empty for no item.
    static QString serverTypeOfItem(int item);
    // The folder buttons: a chosen folder makes the data folder (ending in exactly one "/") and,
    // from the data root, the database folder below it.
    static QString DataFolderOf(const QString& chosen);
    static QString DatabaseFolderOf(const QString& chosen);
    // The line an action sends, empty for "Keine Aktion".
    static QString vncActionLine(VncAction action, int port);

private:
    TMainObject& main;
};

} // namespace varnel::master
