#include "master/core/server/ProgramTreeWriter.h"

#include "master/core/TMainObject.h"
#include "master/core/db/Stamps.h"
#include "master/core/server/ProgramTreeFile.h"

#include "common/AtomicFile.h"

#include <QDir>
#include <QFile>
#include <QLoggingCategory>

namespace varnel::master {

namespace {
Q_LOGGING_CATEGORY(treeLog, "varnel.master.programtree")
}

bool ProgramTreeWriter::WriteRegistryTree(TMainObject& main, const QByteArray& block, const QString& sender)
{
    if (!main.ProgramTree.accepts(sender)) {
        qCWarning(treeLog) << "program tree from" << sender << "not taken: that PC was not asked";
        return false;
    }
    // Whatever happens now, the request is over: later pictures must not be taken for trees.
    main.ProgramTree.end();
    const QString room = main.ProgramTree.room();
    try {
        store(main, room, block);
        return true;
    } catch (const std::exception& error) {
        qCWarning(treeLog) << "program tree of" << room << "not stored:" << error.what();
        return false;
    }
}

void ProgramTreeWriter::store(TMainObject& main, const QString& room, const QByteArray& block)
{
    const QString path = ProgramTreeFile::path(main.DataBaseDir, room);
    if (path.isEmpty())
        throw std::runtime_error("the room name cannot name a file: " + room.toStdString());
    QDir().mkpath(main.DataBaseDir);
    writeFileAtomically(QFile::encodeName(path).toStdString(),
        std::string_view(block.constData(), static_cast<std::size_t>(block.size())));

    // The old row goes only when the new one is in: a failed insert keeps the room's tree.
    db::Database& db = main.Connection();
    db::Transaction transaction(db);
    db.execute(QStringLiteral("DELETE FROM PRGTREE WHERE TRE_ROOM = ?"), {room});
    const QString stamp = db::currentStamp();
    db.execute(QStringLiteral("INSERT INTO PRGTREE (TRE_LFDNR, TRE_IDENT, TRE_USERID, TRE_CREATESTAMP, "
                              "TRE_CHANGESTAMP, TRE_ROOM, TRE_TREE) VALUES (?, ?, ?, ?, ?, ?, ?)"),
        {main.NewIdent(), main.NewIdent(), ProgramTreeWriterIdent, stamp, stamp, room, block});
    transaction.commit();
}

} // namespace varnel::master
