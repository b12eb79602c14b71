#pragma once
// One run of the launcher: a second after the start it reads the settings, signs in to the
// master's FTP server, fetches the update folder into the data folder and starts the client.
// Unregistered: the client starts at once. Master unreachable: the client starts one second
// after the failed attempt. A home or data folder that anyone but root may change (it or a folder
// on its way) is refused: nothing is fetched, changed or started, and the log, which would lie in
// the data folder, goes to standard error instead (the journal of the service). The FTP work runs on a worker thread; this object stays on the main
// thread and never waits for it.
#include "launcher/ClientStarter.h"
#include "launcher/FtpUpdater.h"
#include "launcher/TMainObject.h"

#include "common/ClientFiles.h"
#include "common/TextLog.h"

#include <QObject>
#include <QThread>
#include <QTimer>

#include <memory>

namespace varnel::launcher {

class TUpdateRun : public QObject {
    Q_OBJECT
public:
    static inline const QString LogFileName = QString::fromLatin1(ClientFiles::UpdateLog);

    explicit TUpdateRun(const QString& home, QObject* parent = nullptr);
    ~TUpdateRun() override;

    // The log's lines, for the window and for tests.
    const TextLog& log() const { return *m_log; }
    // Once finished: the agent the launcher becomes, or nothing.
    AgentProgram takeAgent() { return m_starter.takeAgent(); }

signals:
    // The client is chosen (or none could be); the window closes.
    void finished();

private:
    void Timer1Timer();
    void connectDone(bool signedIn);
    void downloadDone(bool whole, const QStringList& names);
    void disconnectFtp();
    void deleteOldClient();
    void StartClient();
    void addLog(const QString& line);
    // Whether the data folder may hold what root runs: it, and every folder up to /, root's alone
    // (made first when missing, below a folder that is root's alone).
    bool dataFolderIsRoots();

    TMainObject m_settings;
    std::unique_ptr<TextLog> m_log;
    ClientStarter m_starter;
    QTimer Timer1;
    QThread m_ftpThread;
    FtpUpdater* m_ftp;
    int m_attempts = 0;
    bool m_connected = false;
    bool m_layoutIsRoots = false;
};

} // namespace varnel::launcher
