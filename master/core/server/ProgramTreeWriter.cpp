#include "master/core/server/ProgramTreeWriter.h"

#include "master/core/Logging.h"
#include "master/core/TMainObject.h"
#include "master/core/db/ProgramTrees.h"
#include "master/core/server/ProgramTreeFile.h"
#include "master/core/server/RoomProgramTree.h"

#include "common/AtomicFile.h"
#include "platform/SharedStore.h"

#include <QDir>
#include <QFile>

namespace varnel::master {

bool ProgramTreeWriter::WriteRegistryTree(TMainObject& main, const QByteArray& block, const QString& sender)
{
    if (!main.ProgramTree.accepts(sender)) {
        qCWarning(masterLog) << "program tree from" << sender << "not taken: that PC was not asked";
        return false;
    }
    // Whatever happens now, the request is over: later pictures must not be taken for trees.
    main.ProgramTree.end();
    const QString room = main.ProgramTree.room();
    try {
        RoomProgramTree().read(std::string_view(block.constData(), static_cast<std::size_t>(block.size())));
    } catch (const std::exception& error) {
        qCWarning(masterLog) << "program tree of" << room << "from" << sender << "refused:" << error.what();
        guarded("program tree refused", [&] { emit main.Events.programTreeRefused(ProgramTreeRefusedText); });
        return false;
    }
    try {
        store(main, room, block);
        return true;
    } catch (const std::exception& error) {
        qCWarning(masterLog) << "program tree of" << room << "not stored:" << error.what();
        return false;
    }
}

void ProgramTreeWriter::store(TMainObject& main, const QString& room, const QByteArray& block)
{
    const QString path = ProgramTreeFile::path(main.DataBaseDir, room);
    if (path.isEmpty())
        throw std::runtime_error("the room name cannot name a file: " + room.toStdString());
    makePrivateFolder(QFile::encodeName(main.DataBaseDir).toStdString());
    writeFileAtomically(QFile::encodeName(path).toStdString(),
        std::string_view(block.constData(), static_cast<std::size_t>(block.size())));

    db::ProgramTrees(main.Connection()).replace(room, block, ProgramTreeWriterIdent);
}

} // namespace varnel::master
