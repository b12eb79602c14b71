// Test helper: the master's command server with its request workers in a process of its own, so a
// test can kill it in the middle of its work and start it again on the same database.
//
//   master-command-server-host PORT DATABASE_FOLDER [REGISTER_COUNT]
//   master-command-server-host PORT --postgres HOST PGPORT USER DATABASE [REGISTER_COUNT]
//
// Registers the PCs {00000000-0000-4000-8000-000000000000} and up when asked, empties CONNECTED
// and listens on 127.0.0.1:PORT (as the master's start does), then prints "ready".
#include "master/core/TMainObject.h"
#include "master/core/server/MasterCommandServer.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <cstdio>

using namespace varnel::master;

namespace {

class SilentPrompt : public UserPrompt {
    bool confirm(const QString&) override { return true; }
    void information(const QString&) override {}
    void error(const QString& text) override { std::fprintf(stderr, "%s\n", qPrintable(text)); }
};

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 3)
        return 2;
    QTemporaryDir home;
    SilentPrompt prompt;
    TMainObject main(home.path(), prompt);
    main.LoadSettings();
    int next = 2;
    if (args[2] == QStringLiteral("--postgres") && args.size() >= 7) {
        main.ServerType = QStringLiteral("ADS_REMOTE_SERVER");
        main.DatabaseHost = args[3];
        main.DatabasePort = args[4].toInt();
        main.DatabaseUser = args[5];
        main.DatabaseName = args[6];
        main.SetDatabasePassword(QStringLiteral("trusted"));
        next = 7;
    } else {
        main.DataBaseDir = args[2];
        next = 3;
    }
    main.OpenDatabase();
    const int count = args.size() > next ? args[next].toInt() : 0;
    {
        varnel::master::db::Database& db = main.Connection();
        varnel::master::db::Transaction transaction(db);
        for (int i = 0; i < count; ++i) {
            const QString ident = QStringLiteral("{%1-0000-4000-8000-000000000000}").arg(i, 8, 16, QLatin1Char('0')).toUpper();
            db.execute(QStringLiteral("INSERT INTO REGCLIENTS (RGC_LFDNR, RGC_IDENT, RGC_ROOM, RGC_SIGN) VALUES (?, ?, ?, ?)"),
                {ident, ident, QStringLiteral("Raum 1"), QStringLiteral("PC %1").arg(i)});
        }
        transaction.commit();
    }
    MasterCommandServer server(main);
    server.listen(static_cast<quint16>(args[1].toInt()), QHostAddress(QStringLiteral("127.0.0.1")));
    std::puts("ready");
    std::fflush(stdout);
    return app.exec();
}
