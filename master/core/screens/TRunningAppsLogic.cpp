#include "master/core/screens/TRunningAppsLogic.h"

#include "common/AtomicFile.h"
#include "common/CommandLine.h"
#include "common/Cp1252.h"
#include "common/DocumentLimits.h"
#include "common/TreeListStream.h"
#include "master/core/TMainObject.h"
#include "master/core/server/ProgramTreeFile.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <exception>
#include <memory>
#include <utility>

namespace varnel::master {
namespace {

QString wireText(const std::string& text)
{
    return QString::fromStdString(cp1252ToUtf8(text));
}

// The text after the last '/' (or '\' of a path from a Windows peer).
std::string fileNameOf(const std::string& path)
{
    const auto slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

} // namespace

TRunningAppsLogic::TRunningAppsLogic(TMainObject& mainObject, QObject* parent)
    : QObject(parent), main(mainObject)
{
    treeLoader.setMaxThreadCount(1);
}

QString TRunningAppsLogic::killQuestion(const QString& name)
{
    return QStringLiteral("Sind Sie sicher, dass Sie die Anwendung > ") + name + QStringLiteral(" < beenden wollen?")
        + QStringLiteral("\r\rACHTUNG!\rDie Beendigung einer für das Betriebssystem wichtigen Anwendung kann zum "
                         "Systemabsturz führen!");
}

quint16 TRunningAppsLogic::clientPort() const
{
    return quint16(main.Ports().IPClient);
}

void TRunningAppsLogic::OpenRunningApps(const QString& address, const QString& room, const QString& title)
{
    fetch(address, true, room, title);
}

void TRunningAppsLogic::FetchRunningApps()
{
    fetch(clientAddress, false, clientRoom, dialogTitle);
}

void TRunningAppsLogic::fetch(const QString& address, bool opening, QString room, QString title)
{
    auto command = net::OutgoingCommand::line(address, clientPort(), "GET_RUNNING_APPS").expectReply(ReplyTimeoutMs, ReplyCap);
    main.IPClient.submit(std::move(command), [this, address, opening, room, title](const net::CommandOutcome& outcome) {
        if (outcome.status != net::CommandOutcome::Status::Replied || !takeList(outcome.reply)) {
            main.Prompt().information(UnreachableText);
            return;
        }
        if (opening) {
            clientAddress = address;
            clientRoom = room;
            dialogTitle = title;
        }
        ShowRunningApps([this, opening] {
            if (opening)
                emit opened();
        });
    });
}

bool TRunningAppsLogic::takeList(const QByteArray& block)
{
    const std::string_view bytes(block.constData(), std::size_t(block.size()));
    try {
        TreeList list = TreeListStream::parse(bytes, limits::RunningAppsList);
        writeFileAtomically(QFile::encodeName(main.DataDir + FileName).toStdString(), bytes);
        running = std::move(list);
        return true;
    } catch (const std::exception&) {
        return false; // the dialog keeps the previous list
    }
}

void TRunningAppsLogic::setShowAll(bool showAll)
{
    showAllRows = showAll;
    ShowRunningApps();
}

TRunningAppsLogic::LoadedFile TRunningAppsLogic::roomTreeFile() const
{
    LoadedFile file;
    file.path = ProgramTreeFile::path(main.DataBaseDir, clientRoom);
    const QFileInfo info(file.path);
    if (!file.path.isEmpty() && info.exists()) {
        file.modified = info.lastModified();
        file.size = info.size();
    }
    return file;
}

void TRunningAppsLogic::ShowRunningApps(std::function<void()> then)
{
    LoadRoomProgramTree([this, then = std::move(then)] {
        nameProcesses();
        if (then)
            then();
    });
}

void TRunningAppsLogic::LoadRoomProgramTree(std::function<void()> then)
{
    const LoadedFile file = roomTreeFile();
    if (!loading && !file.path.isEmpty() && file == loadedFile) {
        then();
        return;
    }
    afterLoad.push_back(std::move(then));
    if (loading && file == loadingFile)
        return;
    loading = true;
    loadingFile = file;
    const int request = ++treeRequest;
    treeLoader.start([this, request, file, dataBaseDir = main.DataBaseDir, room = clientRoom] {
        auto loaded = std::make_shared<LoadedTree>();
        loaded->tree.load(dataBaseDir, room); // a missing or damaged tree names nothing
        loaded->index = ShortcutIndex(loaded->tree.tree);
        QMetaObject::invokeMethod(
            this, [this, request, file, loaded] { treeLoaded(request, file, *loaded); }, Qt::QueuedConnection);
    });
}

void TRunningAppsLogic::treeLoaded(int request, const LoadedFile& file, LoadedTree& loaded)
{
    if (request != treeRequest)
        return; // a later load is on its way
    loading = false;
    roomTree = std::move(loaded.tree);
    shortcuts = std::move(loaded.index);
    loadedFile = file;
    for (auto& then : std::exchange(afterLoad, {}))
        then();
}

void TRunningAppsLogic::nameProcesses()
{
    shown.clear();
    for (const auto& process : running.rows) {
        const std::string& path = process.value(0);
        Row row;
        row.wirePath = path;
        row.path = wireText(path);
        if (const ShortcutIndex::Shortcut* shortcut = shortcuts.find(path)) {
            row.name = wireText(shortcut->name);
            row.image = shortcut->image;
            row.listed = true;
        } else {
            row.name = wireText(fileNameOf(path));
        }
        if (row.listed || showAllRows)
            shown.push_back(std::move(row));
    }
    emit rowsChanged();
}

void TRunningAppsLogic::Kill(int index)
{
    if (index < 0 || std::size_t(index) >= shown.size())
        return;
    const Row& row = shown[std::size_t(index)];
    // A line break in a path would end the line early and start another command on the PC.
    if (std::any_of(row.wirePath.begin(), row.wirePath.end(), [](char c) { return c == '\r' || c == '\n' || c == '\0'; }))
        return;
    if (!main.Prompt().confirm(killQuestion(row.name)))
        return;
    const std::string line = "DESTROY_APPS," + row.wirePath;
    main.IPClient.submit(net::OutgoingCommand::line(clientAddress, clientPort(), line), [this](const net::CommandOutcome& outcome) {
        if (!outcome.ok()) {
            main.Prompt().information(UnreachableText);
            return;
        }
        FetchRunningApps();
    });
}

} // namespace varnel::master
