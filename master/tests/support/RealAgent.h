#pragma once
// Test peer: the real agent program (VARNEL_CLIENT_EXE) in a home of its own on an X display,
// registered as "PC01" of "Raum 1" with a given client ident, signing in to a master at
// 127.0.0.1 and a base port. Ended when the helper goes.
#include <QFile>
#include <QProcess>
#include <QString>

#include <string>

namespace varnel::master::test {

class RealAgent {
public:
    RealAgent(const QString& home, const std::string& display, int basePort, const QString& clientGuid)
        : homeFolder(home)
    {
        QFile ini(home + QStringLiteral("/VarnelClient.ini"));
        if (ini.open(QIODevice::WriteOnly))
            ini.write(QStringLiteral("[CONNECT]\r\nSrvAddress=127.0.0.1\r\nSrvPort=%1\r\nRegister=1\r\n[ROOM]\r\n"
                                     "RoomSign=Raum 1\r\n[IDENT]\r\nClientSign=PC01\r\nClientGUID=%2\r\n[DEBUG]\r\n"
                                     "ISDEBUG=1\r\n")
                          .arg(basePort)
                          .arg(clientGuid)
                          .toUtf8());
        // An agent started as root without a pupil's session reads results with the rights of
        // "nobody": the lesson folder must be reachable, as the data folder is on a real PC.
        QFile::setPermissions(home, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                                        | QFileDevice::ExeGroup | QFileDevice::ExeOther);
        env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), QString::fromStdString(display));
        env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    }
    ~RealAgent()
    {
        if (process.state() != QProcess::NotRunning) {
            process.terminate();
            process.waitForFinished(5000);
        }
    }
    RealAgent(const RealAgent&) = delete;
    RealAgent& operator=(const RealAgent&) = delete;

    bool start()
    {
        process.setProcessEnvironment(env);
        process.setProcessChannelMode(QProcess::ForwardedChannels);
        process.start(QStringLiteral(VARNEL_CLIENT_EXE), {QStringLiteral("--home"), homeFolder});
        return process.waitForStarted();
    }
    // Ends the agent as the session would (SIGTERM); true when it ended in time.
    bool stop()
    {
        process.terminate();
        return process.waitForFinished(30000);
    }
    // The environment of the agent's display, for xdotool and the like.
    const QProcessEnvironment& environment() const { return env; }
    // Whether it has applied a profile (the one that answers its sign-in too): in debug mode the
    // agent notes each one in its log, "execerror.txt" in its home, before applying it.
    bool profileLogged() const
    {
        QFile log(homeFolder + QStringLiteral("/execerror.txt"));
        return log.open(QIODevice::ReadOnly) && log.readAll().contains("command recive ");
    }
    // Whether a window of this title is shown on its display.
    bool windowShown(const QString& title) const
    {
        QProcess search;
        search.setProcessEnvironment(env);
        search.start(QStringLiteral("xdotool"),
            {QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"), QLatin1Char('^') + title + QLatin1Char('$')});
        search.waitForFinished();
        return !search.readAllStandardOutput().trimmed().isEmpty();
    }

private:
    QString homeFolder;
    QProcessEnvironment env;
    QProcess process;
};

} // namespace varnel::master::test
