#pragma once
// The launcher's FTP client (libcurl): signs in to the master's update server, lists its root
// folder and fetches every plain file of it into the data folder. libcurl blocks, so an updater
// lives on a worker thread; its slots are called queued and it reports back with signals.
#include <QObject>
#include <QString>
#include <QStringList>

#include <ctime>
#include <string_view>
#include <vector>

#include "common/FtpListing.h"

typedef void CURL;

namespace varnel::launcher {

class FtpUpdater : public QObject {
    Q_OBJECT
public:
    struct Account {
        QString host;
        int port = 0;
        QString user;
        QString password;
    };

    explicit FtpUpdater(int timeoutMs = 10000);
    ~FtpUpdater() override;

    // Worker-thread operations.
    // Signs in, changes to "/" and lists it; reports connectDone(true) when signed in, also
    // when the listing failed (it is then empty).
    void connectAndList(const Account& account);
    // Fetches every plain file of the listing into `dataFolder` (ends with "/"); each one to
    // "<name>.part" first, renamed when complete, so the file it replaces (the agent too) stays
    // until its successor is whole. A name this PC cannot store (its ".part" name too long, or a
    // file that cannot be made) is skipped with a log line and the others still arrive; a line of
    // the listing that cannot be read is skipped likewise. Stops at the first failed transfer. The files
    // that hold the pupil PC's own state, its secrets and what it trusts (ClientFiles) never come
    // from the master: each is skipped with a log line. A failed transfer is logged with
    // libcurl's text for its result.
    void downloadAll(const QString& dataFolder);
    // Signs off (QUIT) and closes the connection.
    void disconnectFtp();

    const std::vector<FtpListingEntry>& listing() const { return m_listing; }

signals:
    void logLine(const QString& line);
    void connectDone(bool signedIn);
    // `whole`: the listing was read and every file listed arrived or was skipped (no transfer
    // failed); `names`: the names of the listing's files.
    void downloadDone(bool whole, const QStringList& names);
    void disconnected();

private:
    friend struct CurlCallbacks;
    void status(const QString& text) { emit logLine(QStringLiteral("Status Message : - ") + text); }
    bool perform(const QByteArray& url, bool text, QString* error);
    enum class Fetched { Whole, NotStored, Failed };
    static constexpr std::string_view PartSuffix = ".part";
    Fetched fetch(const FtpListingEntry& entry, const QString& dataFolder, QString* error);
    void serverReply(const QByteArray& line);
    void clientCommand(const QByteArray& line);

    int m_timeoutMs;
    CURL* m_curl = nullptr;
    QByteArray m_baseUrl;
    bool m_connected = false;
    bool m_signedIn = false;
    bool m_listed = false;
    QByteArray m_lastCommand;
    std::vector<FtpListingEntry> m_listing;
    // Where the body of the current transfer goes: the listing text or a file descriptor.
    QByteArray* m_textSink = nullptr;
    int m_fileSink = -1;
    std::time_t m_now = 0;
};

} // namespace varnel::launcher
