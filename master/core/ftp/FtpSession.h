#pragma once
// One control connection of the update server: reads command lines, answers them and runs
// at most one data transfer at a time. Lines that arrive during a transfer wait for its end.
#include "master/core/ftp/FtpServerSettings.h"

#include <QByteArray>
#include <QObject>
#include <QStringList>

#include <filesystem>
#include <optional>

class QIODevice;
class QTcpSocket;

namespace varnel::master {

class FtpDataChannel;
class FtpLog;
class FtpTransfer;

class FtpSession : public QObject {
    Q_OBJECT
public:
    FtpSession(QTcpSocket* control, const FtpServerSettings& settings, FtpLog& log, QObject* parent);

private:
    enum class Access { Anyone, SignedIn, Writer };
    struct Command {
        const char* name;
        void (FtpSession::*handler)(const QString& argument);
        Access access;
    };
    static const Command Commands[];

    void readLines();
    void runLine(const QByteArray& line);
    void runQueuedLines();
    void reply(int code, const QString& text);

    // Command handlers.
    void user(const QString& argument);
    void pass(const QString& argument);
    void quit(const QString& argument);
    void noop(const QString& argument);
    void syst(const QString& argument);
    void feat(const QString& argument);
    void opts(const QString& argument);
    void type(const QString& argument);
    void mode(const QString& argument);
    void stru(const QString& argument);
    void pwd(const QString& argument);
    void cwd(const QString& argument);
    void cdup(const QString& argument);
    void port(const QString& argument);
    void eprt(const QString& argument);
    void pasv(const QString& argument);
    void epsv(const QString& argument);
    void list(const QString& argument);
    void nlst(const QString& argument);
    void retr(const QString& argument);
    void stor(const QString& argument);
    void appe(const QString& argument);
    void size(const QString& argument);
    void mdtm(const QString& argument);
    void rest(const QString& argument);
    void dele(const QString& argument);
    void mkd(const QString& argument);
    void rmd(const QString& argument);
    void rnfr(const QString& argument);
    void rnto(const QString& argument);
    void xcrc(const QString& argument);
    void abor(const QString& argument);

    std::optional<std::filesystem::path> map(const QString& argument, bool followLinks = true) const;
    void sendListing(const QString& argument, bool namesOnly);
    void store(const QString& argument, bool append);
    void setActive(const QHostAddress& target, quint16 port);
    FtpDataChannel* newChannel();
    void transfer(bool receive, std::unique_ptr<QIODevice> device, const QString& what);
    void transferDone(bool ok, const QString& error);
    void endTransfer();

    QTcpSocket* m_control;
    const FtpServerSettings& m_settings;
    FtpLog& m_log;
    std::filesystem::path m_home;
    QByteArray m_input;
    QList<QByteArray> m_queued;
    bool m_busy = false; // a transfer or a checksum is running; lines wait
    bool m_waitingForData = false;
    QString m_user;
    bool m_signedIn = false;
    bool m_quitting = false; // "221" sent: the client closes, or the server after a grace time
    QString m_current = QStringLiteral("/");
    std::optional<std::filesystem::path> m_renameFrom;
    qint64 m_restart = 0;
    FtpDataChannel* m_data = nullptr;
    FtpTransfer* m_transfer = nullptr;
};

} // namespace varnel::master
