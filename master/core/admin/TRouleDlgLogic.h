#pragma once
// The restriction profile editor without its window ("Profile", "Profile verwalten"): the name,
// the room, the two sharing boxes and the twenty switches of one profile, its start-menu programs
// and its pupil PCs. Mode 1 makes a new profile, mode 2 changes the one the holder has loaded.
// Every button that leaves the profile runs the save check first; a store that fails keeps the
// dialog open with the edits. The fields are filled once, when the dialog opens: a message box or
// a closed sub-dialog never throws edits away, and after the client or program dialog only that
// list is read again. A profile of another teacher that others may not change is read-only.
// Main thread only.
#include "master/core/EditorDialog.h"
#include "master/core/admin/TZEMADODBGridLogic.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>

#include <array>

namespace varnel::master {
class TMainObject;
}

namespace varnel::master::admin {

class TRouleDlgLogic : public QObject {
    Q_OBJECT

public:
    static constexpr int SwitchCount = 20;
    struct SwitchInfo {
        const char* checkBox; // the check box's object name
        const char* caption;
        int position;         // the position of RestrictionFlags that the console sets from it
    };
    // The twenty switches in the order of their check boxes.
    static const std::array<SwitchInfo, SwitchCount> Switches;

    // A room of the room box: every room the console knows (db::Rooms::knownNames, the list the
    // PCs register in), so the first profile can be made before any PC has sent its programs.
    struct Room {
        QString room;  // the room's name, stored as ROL_INDEX_GROUP
        QString ident; // TRE_IDENT of its program tree; empty while it has none
    };
    // An entry of the program list `ListView1`.
    struct Program {
        QString ident;   // MAP_IDENT, the item's hidden text
        QString caption;     // as the room's program tree names it (ProgramCaptions)
        QString fileCaption; // the entry's file name without its extension
        QByteArray icon;     // MAP_ICON
    };

    static inline const QString IdentName = QStringLiteral("ROULECLIENTS");
    static inline const QString KeyField = QStringLiteral("GRC_IDENT");
    static inline const QString ModulName = QStringLiteral("MAIN");
    static inline const QString HelpTopic = QStringLiteral("profileverwalten");
    static inline const QString NewStatus = QStringLiteral("Neuanlage");
    static inline const QString& ChangeStatus = EditorDialog::ChangeHeader;
    static inline const QString& SaveQuestion = EditorDialog::SaveQuestion;
    static inline const QString NameMissing = QStringLiteral("Bezeichnung muss angegeben werden!");
    static inline const QString RoomMissing =
        QStringLiteral("Die zugehörige Registrierung (Raum) muss angegeben werden!");
    static inline const QString RemoveProgramQuestion = QStringLiteral("Gewählten Menüeintrag löschen?");
    static inline const QString RemoveClientQuestion = QStringLiteral("Client aus dm Profil entfernen?");
    // The hint beside a program that signed-in PCs reported they could not offer; "%1" the PCs.
    static inline const QString MissingOnText = QStringLiteral("fehlt auf %1");
    static inline const QString NotStoredMessage =
        QStringLiteral("Das Profil ist noch nicht gespeichert.\rBitte speichern Sie es zuerst.");

    // Sets the clients grid's login name, data folder and module word.
    TRouleDlgLogic(TMainObject& main, TZEMADODBGridLogic& grid, QObject* parent = nullptr);

    // Fills the dialog for this mode and profile (mode 2: the holder has loaded it).
    void open(int mode, const QString& profileIdent);

    int mode() const { return dialogMode; }
    QString status() const { return dialogMode == 1 ? NewStatus : ChangeStatus; }
    const QString& profileIdent() const { return ident; }
    bool modified() const { return isModified; }
    bool editable() const { return isEditable; }
    // False once the read-only rule has disabled the editing area, for the rest of the dialog.
    bool areaEnabled() const { return editingArea; }

    const QString& name() const { return profileName; }
    bool visibleToOthers() const { return isPublic; }
    bool othersMayChange() const { return mayChange; }
    bool switchOn(int index) const { return switches.at(std::size_t(index)); }
    const QList<Room>& rooms() const { return roomList; }
    int roomIndex() const { return chosenRoom; }
    const QList<Program>& programs() const { return programList; }
    // MissingOnText with the PCs that reported the program missing from their start menus (by its
    // caption, or by its file name where a PC lacks the entry); empty when none did. Follows the
    // reports: programsChanged comes with each new one.
    QString missingHint(const Program& program) const;

    // Edits of the fields; each marks the profile modified.
    void setName(const QString& text);
    // "Andere Benutzer dürfen ändern" follows: checked and enabled, or unchecked and disabled.
    void setVisibleToOthers(bool on);
    void setOthersMayChange(bool on);
    void setSwitch(int index, bool on);
    void setRoom(int index);

    // The save check: true when the dialog may go on (stored, or nothing to store). Leaving the
    // profile asks first when it has unsaved changes; "Speichern" stores them without asking.
    bool SaveCheck(EditorDialog::Saving saving = EditorDialog::Saving::Leave);
    // The buttons. Close: true when the window closes with OK.
    bool Close() { return SaveCheck(); }
    bool New();
    bool Save();
    // Beside the program list and the grid: after the save check, ask for the program choice
    // (ChoosePrograms of the central object) or the client assignment (clientDialogRequested).
    // Nothing opens for a profile that is not stored yet; the teacher is told so.
    bool AddPrograms();
    bool AddClients();
    // After the teacher confirms: one program of the list, or the client of a grid row.
    bool RemoveProgram(int index);
    bool RemoveClient(int gridRow);

    void LoadPrograms();
    void LoadClients();

signals:
    void clientDialogRequested(const QString& profileIdent);
    void programsChanged();
    void clientsChanged();

private:
    void loadRooms(const QString& storedRoom);
    void loadProfile();
    bool refuse(const QString& message);
    bool store();
    bool canAddTo();
    void setModified() { isModified = true; }

    TMainObject& main;
    TZEMADODBGridLogic& grid;
    int dialogMode = 1;
    QString ident;
    bool isModified = false;
    bool isEditable = true;
    bool editingArea = true;
    QString profileName;
    bool isPublic = true;
    bool mayChange = true;
    std::array<bool, SwitchCount> switches{};
    QList<Room> roomList;
    int chosenRoom = -1;
    QList<Program> programList;
};

} // namespace varnel::master::admin
