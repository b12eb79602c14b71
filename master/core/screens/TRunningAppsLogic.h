#pragma once
// "Laufende Anwendungen" without its window: asks one pupil PC for its `RunningAppsList`
// (`GET_RUNNING_APPS` through the outgoing command queue, with a read time-out and a size cap),
// keeps it as "RunningApps.str" in the data folder, names each process by the shortcut of the
// room's program tree whose target is exactly its executable, and ends a process with
// `DESTROY_APPS`. The room's tree is read and indexed (ShortcutIndex) on a thread of its own, once
// per tree: again only when its file has changed. Each process is then named by one look-up, so
// the naming costs the processes, not processes times shortcuts, and a large tree never holds up
// the main thread. Nothing waits: the answers arrive as signals. Main thread only.
#include "common/TreeList.h"
#include "master/core/server/RoomProgramTree.h"
#include "master/core/server/ShortcutIndex.h"

#include <QDateTime>
#include <QThreadPool>

#include <QObject>
#include <QString>

#include <functional>
#include <string>
#include <vector>

namespace varnel::master {

class TMainObject;

class TRunningAppsLogic : public QObject {
    Q_OBJECT
public:
    static inline const QString FileName = QStringLiteral("RunningApps.str");
    static inline const QString UnreachableText = QStringLiteral("Der gewünschte Client ist nicht erreichbar!");
    static inline const QString HelpTopic = QStringLiteral("benutzerverwaltung");
    static constexpr int UnlistedImage = 3;
    // The client ends a process within 5 s before it answers the next list.
    static constexpr int ReplyTimeoutMs = 10000;
    static constexpr std::size_t ReplyCap = 8 * 1024 * 1024;

    // One row of the visible list.
    struct Row {
        QString name;          // the shortcut's name, or the executable's file name
        QString path;          // the executable's full path
        std::string wirePath;  // the same as the client sent it, for `DESTROY_APPS`
        bool listed = false;   // a shortcut of the room's program tree names it
        int image = UnlistedImage;
    };

    explicit TRunningAppsLogic(TMainObject& main, QObject* parent = nullptr);

    // `OpenRunningApps`: fetches the list of the PC at `address`; once it has arrived the dialog
    // is to be shown (opened), else the teacher is told it is unreachable.
    void OpenRunningApps(const QString& address, const QString& room, const QString& title);
    // "Aktualisieren".
    void FetchRunningApps();
    // `CheckBox1` "Alle zeigen".
    void setShowAll(bool showAll);
    // Asks the teacher, then ends the process of `row` and fetches the list again.
    void Kill(int row);

    const QString& address() const { return clientAddress; }
    const QString& room() const { return clientRoom; }
    const QString& title() const { return dialogTitle; }
    bool showAll() const { return showAllRows; }
    const std::vector<Row>& rows() const { return shown; }
    const RoomProgramTree& programTree() const { return roomTree; }
    const TreeList& RunningTree() const { return running; }

    // The confirmation text of a kill.
    static QString killQuestion(const QString& name);

signals:
    // The list has arrived for an opening: show the dialog.
    void opened();
    // The visible rows changed.
    void rowsChanged();

private:
    void fetch(const QString& address, bool opening, QString room, QString title);
    bool takeList(const QByteArray& block);
    // The file the tree was read from, as it was then.
    struct LoadedFile {
        QString path;
        QDateTime modified;
        qint64 size = -1;
        bool operator==(const LoadedFile&) const = default;
    };
    struct LoadedTree {
        RoomProgramTree tree;
        ShortcutIndex index;
    };

    // Names the processes by the room's program tree, once it is loaded (LoadRoomProgramTree),
    // then `then`.
    void ShowRunningApps(std::function<void()> then = {});
    // Reads and indexes the room's program tree off the main thread, unless the same file is
    // loaded already; every continuation waiting for it runs once the last one asked for is there.
    void LoadRoomProgramTree(std::function<void()> then);
    void treeLoaded(int request, const LoadedFile& file, LoadedTree& loaded);
    void nameProcesses();
    LoadedFile roomTreeFile() const;
    quint16 clientPort() const;

    TMainObject& main;
    QString clientAddress;
    QString clientRoom;
    QString dialogTitle;
    bool showAllRows = false;
    TreeList running;
    RoomProgramTree roomTree;
    ShortcutIndex shortcuts;
    LoadedFile loadedFile; // empty while none is loaded
    std::vector<Row> shown;
    int treeRequest = 0;       // the last load asked for
    bool loading = false;
    LoadedFile loadingFile;
    std::vector<std::function<void()>> afterLoad;
    // Reads the trees, one at a time; destroyed (and waited for) first.
    QThreadPool treeLoader;
};

} // namespace varnel::master
