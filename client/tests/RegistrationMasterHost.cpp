// Tests only: a master made of this repository's master core (its database, SQLite in a temporary
// home, its command server and request workers) for the pupil PC's end-to-end tests, in a process
// of its own. Arguments: ADDRESS PORT ROOM. Prints "READY <database file>" once it listens and
// runs until it is ended.
#include "master/core/server/MasterCommandServer.h"
#include "master/core/db/Rooms.h"
#include "master/tests/support/MasterFixture.h"

#include <QCoreApplication>

#include <cstdio>

using namespace varnel;
using namespace varnel::master;

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 4) {
        std::fprintf(stderr, "usage: registration-master-host ADDRESS PORT ROOM\n");
        return 2;
    }
    test::MasterFixture fixture(nullptr);
    // A fresh install: the room exists in the room editor, no PC has sent its programs yet.
    const QString roomIdent = fixture.main.NewIdent();
    db::Rooms(fixture.db()).insert({roomIdent, QString::fromLocal8Bit(argv[3]), roomIdent});
    MasterCommandServer server(fixture.main);
    server.listen(static_cast<quint16>(QByteArray(argv[2]).toUInt()), QHostAddress(QString::fromLocal8Bit(argv[1])));
    std::printf("READY %s/TABLARO.sqlite\n", qPrintable(fixture.main.DataBaseDir));
    std::fflush(stdout);
    return app.exec();
}
