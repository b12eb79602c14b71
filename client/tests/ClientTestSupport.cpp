#include "client/tests/ClientTestSupport.h"

#include "common/AtomicFile.h"
#include "common/BlockParser.h"

#include <QCoreApplication>
#include <QElapsedTimer>

namespace varnel::client::test {

QString loopbackAddress()
{
    const qint64 pid = QCoreApplication::applicationPid();
    return QStringLiteral("127.44.%1.%2").arg((pid >> 8) & 0xFF).arg(1 + pid % 254);
}

ClientFolder::ClientFolder(int basePort, bool registered, const QString& address)
{
    writeIni("VarnelClient.ini",
             "[CONNECT]\r\nSrvAddress=" + address.toStdString() + "\r\nSrvPort=" + std::to_string(basePort)
                 + "\r\nRegister=" + (registered ? "1" : "0")
                 + "\r\n[ROOM]\r\nRoomSign=Raum 1, oben\r\n[IDENT]\r\nClientSign=PC 07\r\nClientGUID="
                 + ClientGUID + "\r\n[LOCAL]\r\nLOCALPATH=data\r\n[DEBUG]\r\nISDEBUG=1\r\n");
    std::filesystem::create_directories(file("data"));
}

void ClientFolder::writeIni(const std::string& name, const std::string& text) const
{
    writeFileAtomically(file(name), text);
}

void ClientFolder::writeRestore(bool autoRestore, bool autoReset, bool connectRestore, bool useDefault) const
{
    IniFile ini;
    ini.writeBool("CONNECT", "AutoRestore", autoRestore);
    ini.writeBool("CONNECT", "AutoReset", autoReset);
    ini.writeBool("CONNECT", "ConnectRestore", connectRestore);
    ini.writeBool("CONNECT", "Default", useDefault);
    ini.save(file("VarnelRestore.ini"));
}

void ClientFolder::writeDataFile(const std::string& name, const std::string& bytes) const
{
    writeFileAtomically(dataFile(name), bytes);
}

std::unique_ptr<QTcpSocket> sendCommand(int port, const std::string& line)
{
    auto socket = std::make_unique<QTcpSocket>();
    socket->bind(QHostAddress(loopbackAddress()), 0);
    socket->connectToHost(QHostAddress(loopbackAddress()), quint16(port));
    if (!socket->waitForConnected(2000))
        return nullptr;
    const std::string wire = line + "\r\n";
    socket->write(wire.data(), qint64(wire.size()));
    socket->waitForBytesWritten(2000);
    return socket;
}

std::optional<std::string> awaitBlock(QTcpSocket& socket, int waitMs)
{
    BlockParser parser;
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < waitMs) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        socket.waitForReadyRead(20);
        parser.feed(socket.readAll().toStdString());
        if (auto block = parser.takeBlock())
            return block;
    }
    return std::nullopt;
}

SignInTimings shortTimings()
{
    SignInTimings timings;
    timings.signInIntervalMs = 120;
    timings.pingIntervalMs = 150;
    timings.connectTimeoutMs = 300;
    timings.replyTimeoutMs = 400;
    return timings;
}

std::string readFile(const std::filesystem::path& path)
{
    try {
        return readWholeFile(path);
    } catch (const std::exception&) {
        return "<missing>";
    }
}

} // namespace varnel::client::test
