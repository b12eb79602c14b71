#pragma once
// The restriction profiles as lists (ROULES) and their start-menu programs (MENUAPP), read by the
// classroom console and the thumbnail grid. One profile's record is edited through TRoules.
// Every call throws DatabaseError; main thread only.
#include "master/core/db/Database.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <vector>

namespace varnel::master::db {

struct ProfileRow {
    QString ident; // ROL_IDENT
    QString name;  // ROL_SIGN1
};

struct ProfileProgramRow {
    QString ident;   // MAP_IDENT
    QString link;    // MAP_LINK: the program's path
    QByteArray icon; // MAP_ICON, as stored
};

class Profiles {
public:
    explicit Profiles(Database& database) : db(database) {}

    // Every profile's name, sorted.
    QStringList names();
    // The ident of the profile with this name, or empty.
    QString identOf(const QString& name);
    // The teacher's own profiles and the public ones, sorted by name.
    std::vector<ProfileRow> visibleTo(const QString& userIdent);
    // The room of a profile (ROL_INDEX_GROUP), whose program tree names its programs; empty when
    // there is no such profile.
    QString roomOf(const QString& profileIdent);
    // The programs of a profile's start menu.
    std::vector<ProfileProgramRow> programsOf(const QString& profileIdent);

private:
    Database& db;
};

} // namespace varnel::master::db
