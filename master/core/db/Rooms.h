#pragma once
// The rooms (ROOMS) and the seat plans (SITTINGPLAN) that link a room and a class to a ".rom"
// file: listed for the room list and the plan windows' boxes, written by the room editor and the
// seat plan editor, deleted by the room list. Every call throws DatabaseError; main thread only.
#include "master/core/db/Database.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace varnel::master::db {

// One ROOMS row.
struct RoomRow {
    QString ident; // ROM_LFDNR
    QString sign;  // ROM_SIGN: the room's name
    QString file;  // ROM_FILE: the ident of its ".rom" file (equal to ROM_LFDNR)
};

class Rooms {
public:
    explicit Rooms(Database& database) : db(database) {}

    // Every room ordered by its name, for the room list's grid; and the statement it runs.
    QSqlQuery list();
    static QString listStatement();
    std::vector<RoomRow> all();
    std::optional<RoomRow> find(const QString& ident);
    void insert(const RoomRow& row);
    void rename(const QString& ident, const QString& sign);
    void remove(const QString& ident);

    // The name of every room the console knows, trimmed, once each, in name order: the rooms of
    // the room editor, the rooms of the stored program trees and the rooms PCs registered in.
    QStringList knownNames();

    // The file ident (SPL_FILE) of the seat plan of a room and a class, or none.
    std::optional<QString> planFile(const QString& roomIdent, const QString& classIdent);
    // A new SITTINGPLAN row whose key and file are `ident`.
    void insertPlan(const QString& ident, const QString& roomIdent, const QString& classIdent);

private:
    Database& db;
};

} // namespace varnel::master::db
