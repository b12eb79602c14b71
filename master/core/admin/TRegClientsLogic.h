#pragma once
// "Registrierte Clients" without its window: the own data grid over every registered PC, ordered
// by room and name; the administrator deletes a PC (with its history copy and its profile
// memberships) and asks a signed-in PC for its program tree, which the progress window follows
// until the PC reports it is done; anyone opens the viewer of a room's stored tree. Nothing waits:
// the request goes through the outgoing command queue, the PC's answers arrive as the central
// object's events. Main thread only.
#include "master/core/admin/TZEMADODBGridLogic.h"

#include <QObject>

namespace varnel::master {
class TMainObject;
}

namespace varnel::master::admin {

class TRegClientsLogic : public QObject {
    Q_OBJECT

public:
    static inline const QString IdentName = QStringLiteral("RegClients");
    static inline const QString ModulName = QStringLiteral("MAIN");
    static inline const QString KeyField = QStringLiteral("RGC_IDENT");
    static inline const QString HelpTopic = QStringLiteral("registrierteclients");
    static inline const QString OfflineText =
        QStringLiteral("Der gewählte Client ist nicht online!\rDas Auslesen der Registrierung ist nicht möglich.");
    static inline const QString UnreachableText =
        QStringLiteral("Verbindung zum Client konnte nicht hergestellt werden!\rPrüfen Sie, ob der Client online ist!");
    static inline const QString ConnectingText = QStringLiteral("Verbindung wird hergestellt. Bitte warten...");
    static inline const QString ConnectedText = QStringLiteral("Verbindung wurde hergestellt. Bitte warten...");

    // Sets the grid's login name, data folder and module word.
    TRegClientsLogic(TMainObject& main, TZEMADODBGridLogic& grid, QObject* parent = nullptr);

    // "Löschen" and "Programme" are the administrator's.
    bool isAdministrator() const;
    QString identOf(int row) const;
    QString roomOf(int row) const;
    QString signOf(int row) const;

    // `RefreshClients`: reads the list again and returns the row to show as current: the row of
    // `currentIdent`, else the first (-1 for an empty list).
    int RefreshClients(const QString& currentIdent);
    // "Löschen": asks, then deletes the PC with its history copy, and its profile memberships.
    bool Delete(int row);
    // "Programme": asks the PC of `row` for its program tree (administrator only).
    void RequestProgramTree(int row);
    // "Registrierungen ansehen": the viewer of the row's room.
    void ShowProgramTree(int row);

signals:
    // The progress window opens with "room / PC" and its first status.
    void progressOpened(const QString& roomAndClient, const QString& status);
    void progressStatus(const QString& status);
    // The request is over: the progress window closes.
    void progressClosed();
    void viewerRequested(const QString& room);

private:
    TMainObject& main;
    TZEMADODBGridLogic& grid;
};

} // namespace varnel::master::admin
