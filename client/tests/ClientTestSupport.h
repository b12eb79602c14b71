#pragma once
// Fixtures of the agent's tests: a program folder in a temporary directory with the INI files a
// test needs, and the ports of the test's own range.
#include "client/core/SignInLoop.h"
#include "common/IniFile.h"

#include <QString>
#include <QTcpSocket>
#include <QTemporaryDir>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

namespace varnel::client::test {

// A loopback address of this test process alone (127.44.x.y from the process id). The test ports
// lie inside the system's range of outgoing ports; on an address of its own a test never meets
// the outgoing connections of other programs or of a concurrent run.
QString loopbackAddress();

// A program folder whose "VarnelClient.ini" makes a registered client of the master at
// `address`:`basePort`, with the data folder "data/" below it.
class ClientFolder {
public:
    explicit ClientFolder(int basePort, bool registered = true, const QString& address = QStringLiteral("127.0.0.1"));

    QString path() const { return dir_.path(); }
    std::filesystem::path file(const std::string& name) const { return std::filesystem::path(path().toStdString()) / name; }
    std::filesystem::path dataFile(const std::string& name) const { return file("data") / name; }
    void writeIni(const std::string& name, const std::string& text) const;
    void writeRestore(bool autoRestore, bool autoReset, bool connectRestore, bool useDefault) const;
    void writeDataFile(const std::string& name, const std::string& bytes) const;

    static constexpr const char* ClientGUID = "{11111111-2222-3333-4444-555555555555}";

private:
    QTemporaryDir dir_;
};

std::string readFile(const std::filesystem::path& path);

// A command line (CR LF added) sent as the master sends it: from the test's loopback address to
// `port` there, on a new connection that stays open for the reply. Nothing when no one accepts.
std::unique_ptr<QTcpSocket> sendCommand(int port, const std::string& line);
// The next length-prefixed block on `socket`, or nothing within `waitMs`.
std::optional<std::string> awaitBlock(QTcpSocket& socket, int waitMs);

// Sign-in intervals and time-outs short enough for tests (the real ones are seconds).
SignInTimings shortTimings();

} // namespace varnel::client::test
