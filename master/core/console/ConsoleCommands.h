#pragma once
// The classroom console's commands beyond plain apply and lift: the four quick buttons, starting
// the chosen program, the lock screen, the kiosk browser, applying or lifting a whole profile and
// sending it as the pupil PCs' start profile. Each works on the console's check list and ends in
// its `ApplyToClient`, and each unticks "PC herunterfahren" afterwards, so a shutdown reaches
// only the PCs of the command it was ticked for. Main thread only.
#include "master/core/QuickButtonSettings.h"
#include "master/core/net/DeliveryTally.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

namespace varnel::master {

class TMainObject;
class TActiveConnectLogic;
struct ClientNode;

class ConsoleCommands : public QObject {
    Q_OBJECT

public:
    static inline const QString StartProfileQuestion =
        QStringLiteral("Soll das gewählte Profil als Startrestriktion an die Clients gesendet werden?");
    static inline const QString StartProfileSentMessage = QStringLiteral("Startprofil wurde übertragen");
    // Instead, when no PC got the start profile.
    static inline const QString StartProfileSentToNoneMessage =
        QStringLiteral("Startprofil wurde an keinen PC übertragen.");
    // Follows the message, with the PCs' names, when some PCs did not get the start profile.
    static inline const QString& NotReachedMessage = net::DeliveryTally::NotReachedText;

    ConsoleCommands(TMainObject& main, TActiveConnectLogic& console, QObject* parent = nullptr);

    // --- quick buttons ---
    const QuickButtonSettings& quickButtons() const { return buttons; }
    QString quickButtonsPath() const;
    // `LoadQuickButtons`: "VarnelButtons.INI" again (each time the console is shown or activated).
    void LoadQuickButtons();
    // A click on `F1Button` to `F4Button`: lights a dark button, puts out a lit one.
    void QuickButtonClick(int index);

    // --- programs ---
    // Tree popups "markierte Anwendung starten" and "markierte Anwendung für alle starten".
    void StartProgramForMarked();
    void StartProgramForAll();
    // Program-list popups "für markierte Anwendung starten" and "für Gruppe Anwendung starten":
    // the marked clients through "Aktivieren".
    void StartProgramThroughActivate();

    // --- lock screen and browser ---
    // "Bildschirmsperre" after the lock-text dialog was confirmed: every PC of the tree.
    void LockScreens();
    // "Internetbrowser starten" after the browser dialog closed with OK.
    void StartBrowser();
    // "Internetbrowser schließen".
    void CloseBrowser();

    // --- whole profiles ---
    // "gewähltes Profil für Gruppe aktivieren"; false when the chosen profile cannot be loaded.
    bool ActivateProfileForGroup();
    // "Profil für Gruppe aufheben".
    void LiftProfileForGroup();
    // "Profil an Clients als Sartprofil senden", after the teacher confirms: the profile goes out
    // as start profile, then it is lifted. The teacher hears once the start profiles have gone
    // out, with the PCs they did not reach.
    void SendStartProfile();

signals:
    void quickButtonsLoaded();

private:
    void startProgram(const std::function<bool(const ClientNode&)>& pick);

    TMainObject& main;
    TActiveConnectLogic& console;
    QuickButtonSettings buttons;
};

} // namespace varnel::master
