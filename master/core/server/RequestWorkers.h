#pragma once
// The bodies of the master's request workers: what each client line does to the database, what
// it answers and which windows it tells. They run on the main thread, one at a time, in the order
// the lines arrive. Every answering body builds its ReplyTree in a tree of its own, so no reply
// ever carries another request's rows, and every one of them answers, also when the database fails.
#include "master/core/net/CommandConnection.h"
#include "master/core/net/CommandRequest.h"
#include "master/core/server/MasterHooks.h"
#include "master/core/server/ProgramTreeRequest.h"

#include "common/TreeList.h"

#include <QByteArray>
#include <QList>

namespace varnel {

class TMainObject;

inline const QString ProgramTreeWriterIdent = QStringLiteral("{F9BC7472-7AB7-4DDB-B6FA-E46A44F1C711}");

class RequestWorkers {
public:
    static constexpr int ProfileFlagsLength = 17;

    RequestWorkers(TMainObject& main, MasterHooks& hooks, ProgramTreeRequest& programTree);

    // GetGroups: the rooms that have a program tree, or "NO GROUPS FOUND".
    TreeList SendGroups();
    // Register,<ClientGUID>,"<ClientSign>","<room>": records or updates the registered client.
    TreeList Registerclient(const net::CommandRequest& request);
    // LOGIN,"<ClientSign>",<ClientGUID>,"<RoomSign>","<user>": records the sign-in of a
    // registered client and answers with its profile state.
    TreeList ClientLogin(const net::CommandRequest& request);
    // SECURE,"<login name>","<password>": "OK" for a teacher account, else "UNAUTHORISIERT".
    TreeList GetLogin(const net::CommandRequest& request);
    // LOGOUT line: every PC at the address is signed out.
    void Logout(const QString& address);
    // A connection has ended. When no other open connection from its address has signed in, the
    // address is signed out as for LOGOUT; otherwise only the clients that signed in on the ended
    // connection and on none of the others lose their CONNECTED rows, so a late-noticed drop of an
    // old connection never signs out the newer connection of the same PC.
    void ConnectionDropped(const net::CommandConnection& dropped, const QList<net::CommandConnection*>& stillOpen);
    // WorkRegApp: the asked PC has started scanning.
    void WorkRegApp();
    // ReadyRegApp: the scan is over; the progress window closes and the intake ends.
    void ShowReady();
    // LESSON and WORKRESULT lines go to the lesson view.
    void SetLessonStatus(const net::CommandRequest& request);
    void SetLessonClose(const net::CommandRequest& request);
    // A ProgramTree block from `sender` at the stream intake: stored as the remembered room's tree
    // when it comes from the PC that was asked. True when it was stored.
    bool WriteRegistryTree(const QByteArray& block, const QString& sender);

private:
    bool isRegisteredClient(const QString& clientIdent);
    void addProfileRows(TreeList& reply, const QString& clientIdent);
    void deleteConnectedRows(const QString& address, const QString& clientIdent = {});
    void storeProgramTree(const QString& room, const QByteArray& block);

    TMainObject& main;
    MasterHooks& hooks;
    ProgramTreeRequest& programTree;
};

} // namespace varnel
