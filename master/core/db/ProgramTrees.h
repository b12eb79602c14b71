#pragma once
// The rooms and their program trees (PRGTREE): one row per room, replaced whole when a PC of the
// room sends its tree. Rooms, seat plans and classes of the room administration join this
// gateway's folder as gateways of their own. Every call throws DatabaseError; main thread only.
#include "master/core/db/Database.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <vector>

namespace varnel::master::db {

// A room of the profile editor's room box.
struct ProgramTreeRoom {
    QString room;  // TRE_ROOM
    QString ident; // TRE_IDENT
};

class ProgramTrees {
public:
    explicit ProgramTrees(Database& database) : db(database) {}

    // The rooms that have a program tree, sorted, without empty names.
    QStringList rooms();
    // Every room with its tree's ident, by room (a room appears once per stored row).
    std::vector<ProgramTreeRoom> roomBox();
    // Replaces the room's tree in one transaction: a failed insert keeps the old row.
    void replace(const QString& room, const QByteArray& tree, const QString& writerIdent);
    // Deletes the room's PRGTREE rows and its ICONS rows; the room's file stays.
    void remove(const QString& room);

private:
    Database& db;
};

} // namespace varnel::master::db
