#pragma once
// The classroom console without its widgets: the profile box, the client tree with its online
// state, the restriction check list with its buffer, and the commands that apply or lift the
// check list for marked or all pupil PCs. Every profile is built in a document of its own and
// handed to the outgoing command queue as finished bytes, so nothing waits on the network here
// and no sign-in in between can change what a PC gets or where it goes. Main thread only.
#include "master/core/console/CaptionParts.h"
#include "master/core/console/ClientNode.h"
#include "master/core/console/ConsoleEntries.h"
#include "master/core/console/ShownRestrictions.h"
#include "master/core/db/SessionRestrictions.h"
#include "master/core/net/CommandQueue.h"
#include "master/core/net/DeliveryTally.h"

#include "common/RestrictionFlags.h"
#include "common/TreeList.h"

#include <QList>
#include <QObject>
#include <QString>

#include <array>
#include <functional>
#include <memory>
#include <vector>

namespace varnel::master {

class TMainObject;

class TActiveConnectLogic : public QObject {
    Q_OBJECT

public:
    using Checks = RestrictionFlags::SectionListChecks;

    // All registered clients that belong to no profile.
    static inline const QString NoProfileIdent = QStringLiteral("{69B4B091-D921-11D5-A743-00E0988A20FF}");
    static inline const QString NoProfileSign = QStringLiteral("Ohne Gruppenzuordnung");
    // The hint on a PC's row for the programs of its start menu it could not offer.
    static inline const QString NotAvailableText = QStringLiteral("Nicht verfügbar: %1");
    // NotAvailableText with the node's missing programs; empty when it reported none.
    static QString MissingProgramsHint(const ClientNode& node);
    // What the row warns of, one line each: the missing programs, then the node's warnings; empty
    // when there is nothing. Texts that came from the PC: a window shows them as plain text.
    static QString RowWarnings(const ClientNode& node);
    static inline const QStringList SectionCaptions{QStringLiteral("Tastenkombinationen"), QStringLiteral("Taskbar"),
        QStringLiteral("Desktop und Tasten"), QStringLiteral("System")};
    static inline const QString StoreFailedMessage = db::SessionRestrictions::StoreFailedMessage;
    static constexpr int QuickButtonCount = 4;

    // Sends through the central object's command queue `IPClient` and follows the sign-ins and
    // sign-outs of the central object's Events.
    explicit TActiveConnectLogic(TMainObject& main, QObject* parent = nullptr);
    ~TActiveConnectLogic() override;

    // --- profile box ---
    const QList<ProfileEntry>& profiles() const { return profileList; }
    int currentProfile() const { return profileIndex; }
    // Fills the profile box (the teacher's own and the public profiles, then the clients without
    // a profile), chooses the profile `chosenIdent` when it is listed, else the first, and shows
    // its clients and programs. A profile editor that closes after a save fills it again.
    void LoadProfiles(const QString& chosenIdent = {});
    // The teacher chose another profile in the box.
    void ChooseProfile(int index);
    // "Profil neu" and "Profil ändern" (the chosen profile; nothing for the clients without a
    // profile): the profile holder's editor.
    void NewProfile();
    void EditProfile();
    // "Profil löschen": deletes the chosen profile with its members and programs after the
    // teacher confirms, then fills the box again. The clients without a profile are no profile.
    void DeleteProfile();

    // --- client tree ---
    const std::vector<ClientNode>& nodes() const { return tree; }
    const QString& shownProfile() const { return treeProfileIdent; }
    bool topPanelVisible() const { return topPanel; }
    int focusedNode() const { return focused; }
    int findNode(const QString& clientIdent) const;
    void setMarked(int index, bool marked);
    // Marks every node (the lock screen goes to the whole tree).
    void MarkAll();
    void LoadClientTree(const QString& profileIdent);
    // What the request workers' Events set off.
    // Sets every node online or offline from the signed-in clients; `clientIdent` may be empty.
    void RefreshOnlineState(const QString& clientIdent);
    // The PC at `address` signed out: its nodes go offline and lose their user.
    void MarkAddressOffline(const QString& address);
    // The PC's report of the programs it could not offer changed: its nodes show the new one.
    void ShowMissingPrograms(const QString& clientIdent);
    // The PC's warnings changed: its nodes show the new ones.
    void ShowWarnings(const QString& clientIdent);
    // The tree's focus moved: the node's stored flags are shown in the check list, nothing is applied.
    void ShowNodeFlags(int index);
    // "Laufende Anwendungen anzeigen": the running applications of the focused client, titled
    // "<Gruppe> / <PC Name>"; nothing while no client has the focus.
    void ShowRunningApps();

    // --- check list ---
    const Checks& checks() const { return listChecks; }
    bool isChecked(Restriction restriction) const;
    void setChecked(Restriction restriction, bool on);
    void setCheckedAt(int listIndex, bool on);
    void UncheckAll();
    // The popup's "Alle dieser Sektion setzen/aufheben" on `row` of the list read with all
    // sections expanded (a section's header row, then its items); other rows do nothing.
    void SetSectionAtRow(int row, bool on);
    static int sectionOfRow(int row);
    void StoreChecks() { checkBuffer = listChecks; }
    void RestoreChecks();
    // Unticks "PC herunterfahren" in the list and in the buffer: shutting down is a one-shot that
    // the next command, restoring the buffer, must not send again.
    void UncheckShutdown();

    // --- program list ---
    const QList<ProgramEntry>& programs() const { return programList; }
    int selectedProgram() const { return programIndex; }
    void selectProgram(int index);
    void LoadPrograms();

    // --- state shared with the quick buttons, the browser and the start profile ---
    CaptionParts& captionParts() { return captions; }
    bool StartProfileSwitch = false;
    // Which quick buttons are in force on the PCs of the tree (ShownRestrictions::inForce): told
    // from the nodes' stored flags, so a lit button's click lifts what it stands for, also after
    // a restart. A button without lasting restrictions shows its last click.
    std::array<bool, QuickButtonCount> quickButtons() const;
    void setQuickButton(int index, bool lit);
    void SwitchQuickButtonsOff();
    // The quick buttons' settings, which the "Profil" column and the buttons' state are told by.
    void setQuickButtonSettings(const ShownRestrictions::Buttons& buttons);

    // --- applying ---
    // Stores and sends the current check list for one node. A failed store is collected and told
    // by ReportStoreFailures(); a network failure is only logged.
    void ApplyToClient(int index);
    // RestoreChecks and ApplyToClient for each node that `pick` accepts, in tree order; then one
    // message for the stores that failed.
    void ApplyToNodes(const std::function<bool(const ClientNode&)>& pick);
    void ReportStoreFailures();

    // Follows the profiles sent from here to EndDeliveryReport: `done` gets the names of the PCs
    // they did not reach (never signed in, unreachable, or the send failed) and how many PCs they
    // reached, once every one of them has gone out or failed; at once when none was sent.
    void BeginDeliveryReport();
    void EndDeliveryReport(std::function<void(QStringList notReached, int reached)> done);

    // "Aktivieren" and "für markierte Benutzer Restriktionen aktivieren".
    void ActivateMarked();
    // "Alle" and "Restriktionen für alle aktivieren".
    void ActivateAll();
    // "Aufheben" for marked clients and "für markierte Benutzer Restriktionen deaktivieren".
    void LiftMarked();
    // "Aufheben" for all clients and "Restriktionen für alle deaktivieren".
    void LiftAll();

    // The profile document for a node with these flags (what ApplyToClient sends).
    TreeList BuildProfile(const ClientNode& node, const RestrictionFlags& flags, const QStringList& menuLinks,
        const QString& startLink) const;

signals:
    void profilesChanged();
    void programsChanged();
    // The tree was rebuilt.
    void treeReset();
    // Columns of one node changed.
    void nodeChanged(int index);
    // The online state of the nodes changed (the live seat plan refreshes its lamps on it).
    void onlineStateChanged();
    void checksChanged();
    void quickButtonsChanged();
    // Nodes were marked by a command, not by the teacher in the tree.
    void marksChanged();

private:
    void activate(const std::function<bool(const ClientNode&)>& pick);
    void lift(const std::function<bool(const ClientNode&)>& pick);
    void send(const ClientNode& node, const TreeList& profile);
    const ProgramEntry* chosenProgram() const;
    // The "Profil" column of a node, from its stored flags (ShownRestrictions::columnText).
    QString columnOf(const ClientNode& node) const;
    void showColumns();
    // The programs a PC reported missing, each by the name the desktops of the profile's room
    // give it where the PC could only give its entry's file name.
    QStringList desktopNames(const QStringList& reported) const;

    TMainObject& main;
    net::CommandQueue& queue;
    QList<ProfileEntry> profileList;
    int profileIndex = -1;
    std::vector<ClientNode> tree;
    QString treeProfileIdent;
    bool topPanel = true;
    int focused = -1;
    Checks listChecks{};
    Checks checkBuffer{};
    QList<ProgramEntry> programList;
    int programIndex = -1;
    CaptionParts captions;
    std::array<bool, QuickButtonCount> quickButtonLit{}; // the last click of each button
    ShownRestrictions::Buttons buttonSettings{};
    ShownRestrictions::Profile treeProfile; // the profile of the tree, for the "Profil" column
    QStringList storeFailures;
    QString firstStoreError;
    std::shared_ptr<net::DeliveryTally> delivery;
};

} // namespace varnel::master
