#pragma once
// The speed bar `TSpeedBarDlg` without its widgets: the compact classroom console that stands in
// for the main window. It applies a quick button, the teacher's own choice in `Box` or no
// restriction at all to every PC of the chosen profile, and, expanded, shows a thumbnail of each
// of them, refreshed by its own timer and its own command queue.
// Applying stores each PC's row in one transaction and hands each signed-in PC its profile to
// the central object's `IPClient` queue (1000 ms connect time-out), so an unreachable PC holds
// nobody up; rows that could not be stored are told once, after the loop. "PC herunterfahren" is
// unticked after every apply: shutting down is a one-shot. Thumbnails find their signed-in PC
// by its client ident, so two PCs of the same name in different rooms never mix. Main thread only.
#include "master/core/QuickButtonSettings.h"
#include "master/core/db/Profiles.h"
#include "master/core/net/CommandQueue.h"
#include "platform/Bitmap.h"

#include "common/RestrictionFlags.h"
#include "common/TreeList.h"

#include <QObject>
#include <QString>
#include <QTimer>

#include <array>
#include <string>
#include <vector>

namespace varnel::master {

class TMainObject;

// One thumbnail of the expanded bar (a `TZEMPicturePanel` with its shadow).
struct SpeedBarThumbnail {
    int tag = 0; // 1, 2, ... in placing order
    int x = 0, y = 0;
    QString RoomSign;    // RGC_ROOM
    QString ClientSign;  // RGC_SIGN
    QString clientIdent; // RGC_IDENT: how the PC is found among the signed-in ones
    QString IP;          // empty until its screen has been asked for
    std::string jpeg;    // the last picture as received (the big view shows it)
    Bitmap picture;      // decoded for the panel; empty: the bar's empty picture
};

class TSpeedBarLogic : public QObject {
    Q_OBJECT

public:
    static constexpr int BarWidth = 248;
    static constexpr int CollapsedHeight = 136;
    static constexpr int PanelWidth = 110, PanelHeight = 100;
    static constexpr int FirstX = 5, FirstY = 5, StepX = 120, StepY = 110;
    static constexpr int ColumnPitch = 112; // the width one thumbnail needs
    static constexpr int ShadowOffset = 7;
    static constexpr int ItemCount = int(SpeedBarItemCount);
    static constexpr int ShutdownItem = 17; // "PC herunterfahren"
    static inline const QString NoRestrictionsText = QStringLiteral("Aktiv: keine aktiven Restriktionen");
    static inline const QString IndividualText = QStringLiteral("Aktiv: individulle Restriktionen");
    static inline const QString ActivePrefix = QStringLiteral("Aktiv: ");

    using Checks = RestrictionFlags::SpeedBarChecks;

    explicit TSpeedBarLogic(TMainObject& main, QObject* parent = nullptr);
    ~TSpeedBarLogic() override;

    // --- state the window shows ---
    const QString& statusText() const { return status; }
    const std::array<QuickButton, QuickButtonSettings::Count>& quickButtons() const { return buttons.buttons; }
    const std::vector<db::ProfileRow>& profiles() const { return profileList; }
    int currentProfile() const { return profileIndex; }
    const Checks& checks() const { return boxChecks; }
    void setChecked(int item, bool on);
    // Whether the bar stands the whole screen high (else 100 pixels).
    bool isTall() const { return tall; }
    // The expanded switch: whether the thumbnails are shown.
    bool isExpanded() const { return expanded; }
    const std::vector<SpeedBarThumbnail>& thumbnails() const { return placed; }
    // The bar's own queue for the screenshot requests (`IPClient` of the bar).
    net::CommandQueue& screenRequests() { return ownClient; }
    QTimer& timer() { return screenTimer; }

    // --- events ---
    // The bar is shown: collapsed, the profile box filled with its first profile chosen, the
    // quick buttons read from "VarnelButtons.INI".
    void shown();
    // The bar is hidden: no thumbnails, no timer.
    void hidden();
    // The program lost the focus: collapsed, no pictures, no timer (the expanded switch stays).
    void focusLost();
    void chooseProfile(int index);

    // --- buttons ---
    void QuickButtonClick(int index);
    // "Individuelle Restriktionen aktivieren".
    void ApplyIndividual();
    // "Restriktionen löschen".
    void ClearRestrictions();
    // "Bildschirmansicht einblenden / ausblenden".
    void ToggleScreens();
    // "Kehrt zur Normalansicht zurück".
    void ReturnToNormalView();

    // --- operations ---
    void ShowFlagsInBox(const RestrictionFlags& flags);
    void ApplyToGroup();
    void BuildThumbnails();
    // The timer's pass: "GiveScreen,<Compress>" to every thumbnail's signed-in PC.
    void RequestScreens();
    // A picture from the stream intake (`TGetScreenShotThread`): the first thumbnail of its
    // sender's address shows it; a picture from any other address is dropped.
    void ReceiveScreen(const QByteArray& jpeg, const QString& senderAddress);
    // Every thumbnail of this address shows the empty picture (a failed request, a sign-out).
    void ShowEmptyFor(const QString& address);

    // `statusText` from what is stored for the chosen profile's PCs: "Aktiv: " and the
    // restrictions in force on any of them (one-shots such as a shutdown are never in force), or
    // NoRestrictionsText. Done when the bar is shown and a profile is chosen, so the bar never
    // says nothing is restricted while a console's restrictions hold the PCs.
    void ShowStoredStatus();

    // The profile a PC of the chosen profile gets (`RestrictTree`).
    TreeList BuildProfile(const QString& clientIdent, const RestrictionFlags& flags) const;
    QString quickButtonsPath() const;

signals:
    void statusChanged();
    void quickButtonsChanged();
    void profilesChanged();
    void checksChanged();
    // The bar's height changed (isTall()).
    void heightChanged();
    // The thumbnails were rebuilt, or one thumbnail's picture changed.
    void thumbnailsReset();
    void thumbnailChanged(int index);
    // The program lost the focus while the bar is visible: bring it to the front.
    void raiseRequested();
    // "Kehrt zur Normalansicht zurück": the main window takes over again.
    void normalViewRequested();

private:
    void setStatus(const QString& text);
    void collapse();
    bool hasProfile() const;
    QString chosenProfileIdent() const;
    void sendProfile(const QString& clientIdent, const QString& address, const RestrictionFlags& flags);

    TMainObject& main;
    net::CommandQueue ownClient;
    QTimer screenTimer;
    QString status = NoRestrictionsText;
    QuickButtonSettings buttons;
    std::vector<db::ProfileRow> profileList;
    int profileIndex = -1;
    Checks boxChecks{};
    bool tall = false;
    bool expanded = false;
    std::vector<SpeedBarThumbnail> placed;
};

} // namespace varnel::master
