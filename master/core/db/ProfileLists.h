#pragma once
// The two lists of one restriction profile: its pupil PCs (GROUPCLIENTS) and the programs of its
// replacement start menu (MENUAPP). A dialog that stores a list replaces it whole, in one
// transaction and without history rows, so a failed insert keeps the old rows. Every call throws
// DatabaseError; main thread only.
#include "master/core/db/Database.h"

#include <QByteArray>
#include <QSet>
#include <QSqlQuery>
#include <QString>
#include <QStringList>

#include <vector>

namespace varnel::master::db {

// One program of a profile's start menu as it is stored.
struct ProfileMenuProgram {
    QString treeNode; // MAP_INDEX_TREE: the program's node ident in the room's program tree
    QByteArray icon;  // MAP_ICON: the program's icon in the ICO format
    QString link;     // MAP_LINK: the full path of the program's shortcut file
};

class ProfileLists {
public:
    // The profile's pupil PCs with every column of their GROUPCLIENTS and REGCLIENTS rows, by room,
    // then name; its one value is the profile's ident.
    static inline const QString MembersStatement =
        QStringLiteral("SELECT * FROM GROUPCLIENTS JOIN REGCLIENTS ON REGCLIENTS.RGC_IDENT = "
                       "GROUPCLIENTS.GRC_INDEX_CLIENT WHERE GROUPCLIENTS.GRC_INDEX_GROUP = ? "
                       "ORDER BY REGCLIENTS.RGC_ROOM, REGCLIENTS.RGC_SIGN");

    explicit ProfileLists(Database& database) : db(database) {}

    QSqlQuery members(const QString& profileIdent);
    // The client idents (GRC_INDEX_CLIENT) of the profile's pupil PCs.
    QSet<QString> memberClients(const QString& profileIdent);
    void removeMember(const QString& profileIdent, const QString& clientIdent);
    // The profile's pupil PCs become `clientIdents`, in that order, written by `writerIdent`.
    void replaceMembers(const QString& profileIdent, const QStringList& clientIdents, const QString& writerIdent);

    // The tree node idents (MAP_INDEX_TREE) of the profile's start-menu programs.
    QSet<QString> chosenTreeNodes(const QString& profileIdent);
    // Deletes one start-menu program by its MAP_IDENT.
    void removeProgram(const QString& programIdent);
    // The profile's start-menu programs become `programs`, in that order, written by `writerIdent`.
    void replacePrograms(
        const QString& profileIdent, const std::vector<ProfileMenuProgram>& programs, const QString& writerIdent);

private:
    QSet<QString> texts(const QString& sql, const QString& value);

    Database& db;
};

} // namespace varnel::master::db
