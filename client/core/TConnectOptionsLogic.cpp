#include "client/core/TConnectOptionsLogic.h"

#include "client/core/ClientLogging.h"
#include "client/core/RegistrationPrompt.h"
#include "client/core/TMainObject.h"
#include "client/core/TreeManager.h"
#include "client/core/WireText.h"
#include "common/AtomicFile.h"
#include "common/CommandLine.h"
#include "common/Cp1252.h"
#include "common/IniFile.h"
#include "platform/SystemPower.h"

namespace varnel::client {

namespace {

QString rowText(const TreeList& tree, std::size_t row)
{
    return QString::fromStdString(cp1252ToUtf8(tree.text(row)));
}

std::string iniText(const QString& text)
{
    return text.toStdString();
}

} // namespace

TConnectOptionsLogic::TConnectOptionsLogic(Parts parts, Timings timings, QObject* parent)
    : QObject(parent)
    , parts_(parts)
    , timings_(timings)
{
}

std::optional<quint16> TConnectOptionsLogic::parsePort(const QString& text)
{
    if (text.isEmpty() || text.size() > 5)
        return std::nullopt;
    for (const QChar c : text)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return std::nullopt;
    const int port = text.toInt();
    if (port < 1 || port > 65535)
        return std::nullopt;
    return static_cast<quint16>(port);
}

void TConnectOptionsLogic::FormActivate()
{
    const TMainObject& s = parts_.settings;
    enabled_.connect = false;
    enabled_.programme = false;
    enabled_.registerButton = false;
    boxes.server = s.SrvAddress;
    boxes.port = QString::number(s.SrvPort);
    boxes.clientName = s.ClientSign;
    boxes.room = s.RoomSign;
    boxes.proxy = true;
    emit changed();
}

void TConnectOptionsLogic::editsChanged()
{
    enabled_.connect = !boxes.server.isEmpty() && !boxes.port.isEmpty() && !boxes.clientName.isEmpty();
    emit changed();
}

void TConnectOptionsLogic::ComputerNameClick(const QString& hostName)
{
    boxes.clientName = hostName.left(15);
    editsChanged();
}

void TConnectOptionsLogic::roomChosen(const QString& room)
{
    boxes.room = room;
    if (room.isEmpty())
        return;
    enabled_.connect = false;
    enabled_.registerButton = true;
    emit changed();
}

void TConnectOptionsLogic::ConnectClick()
{
    if (busy_ || !writeProxySetting())
        return;
    const std::optional<quint16> port = parsePort(boxes.port);
    if (!port || boxes.server.isEmpty()) {
        connectFailed(port ? QString() : connect_text::PortInvalid);
        return;
    }
    setBusy(true);
    connection_.connectToMaster(boxes.server, *port, timings_.connectTimeoutMs,
                                [this](bool connected, const QString& error) {
                                    if (connected) {
                                        askForGroups();
                                        return;
                                    }
                                    setBusy(false);
                                    connectFailed(error);
                                });
}

bool TConnectOptionsLogic::writeProxySetting()
{
    QString blockPort = QStringLiteral("80");
    if (boxes.proxy) {
        if (boxes.proxyPort.isEmpty()) {
            parts_.prompt.error(connect_text::PortMissing);
            emit focusProxyPort();
            return false;
        }
        // The port goes into the firewall's rules: only a port number may get there.
        const std::optional<quint16> port = parsePort(boxes.proxyPort);
        if (!port) {
            parts_.prompt.error(connect_text::PortInvalid);
            emit focusProxyPort();
            return false;
        }
        blockPort = QString::number(*port);
    }
    const bool proxy = boxes.proxy;
    parts_.settings.updateClientIni([&](IniFile& ini) {
        ini.writeBool("OTHER", "VALUE0", proxy);
        ini.writeString("CONNECT", "BLOCKPORT", iniText(blockPort));
    });
    return true;
}

void TConnectOptionsLogic::askForGroups()
{
    connection_.request(CommandLineWriter("GetGroups").line(), timings_.replyTimeoutMs,
                        [this](std::optional<std::string> bytes, const QString& error) {
                            setBusy(false);
                            TreeList reply;
                            if (!bytes || !takeReply(*bytes, reply)) {
                                connection_.disconnectFromMaster();
                                connectFailed(bytes ? connect_text::NoRoomList : error);
                                return;
                            }
                            groupsArrived(reply);
                        });
}

void TConnectOptionsLogic::groupsArrived(const TreeList& reply)
{
    rooms.clear();
    for (std::size_t row = 0; row < reply.rows.size(); ++row)
        rooms << rowText(reply, row);
    if (!rooms.isEmpty() && rooms.first() == connect_text::NoGroups)
        rooms.clear();
    enabled_.room = true;
    emit changed();
    parts_.prompt.information(connect_text::Connected);
}

void TConnectOptionsLogic::connectFailed(const QString& cause)
{
    parts_.prompt.information(connect_text::NotConnected + (cause.isEmpty() ? QString() : connect_text::Cause + cause));
}

std::string TConnectOptionsLogic::registerLine() const
{
    return CommandLineWriter("Register")
        .bare(wireText(parts_.settings.ClientGUID))
        .quoted(wireText(boxes.clientName))
        .quoted(wireText(boxes.room))
        .line();
}

void TConnectOptionsLogic::RegisterClick()
{
    const std::optional<quint16> port = parsePort(boxes.port);
    if (busy_ || !port || !connection_.isConnected())
        return;
    setBusy(true);
    connection_.request(registerLine(), timings_.replyTimeoutMs,
                        [this, port](std::optional<std::string> bytes, const QString& error) {
                            setBusy(false);
                            TreeList reply;
                            if (!bytes) {
                                parts_.prompt.information(connect_text::RegisterFailed + connect_text::NoAnswer
                                                          + connect_text::Cause + error);
                                return;
                            }
                            if (takeReply(*bytes, reply))
                                registerAnswered(reply, *port);
                        });
}

void TConnectOptionsLogic::FormClose()
{
    connection_.disconnectFromMaster();
}

void TConnectOptionsLogic::registerAnswered(const TreeList& reply, quint16 port)
{
    if (reply.text(0) != "REGISTER OK") {
        // A refusal says why in its second row.
        const QString cause = reply.text(0) == "ERROR" ? rowText(reply, 1).trimmed() : QString();
        parts_.prompt.information(connect_text::RegisterFailed + rowText(reply, 0)
                                  + (cause.isEmpty() ? QString() : connect_text::Cause + cause));
        return;
    }
    TMainObject& s = parts_.settings;
    const TMainObject before = s;
    s.ClientSign = boxes.clientName;
    s.SrvPort = port;
    s.SrvAddress = boxes.server;
    s.RoomSign = boxes.room;
    s.RoomGUID = rowText(reply, 1);
    s.Register = true;
    if (!storeRegistration()) {
        // Not kept, so not registered: the agent goes on as it was, and the person may try again.
        s = before;
        parts_.prompt.information(connect_text::RegisterFailed + connect_text::NotStored);
        return;
    }
    parts_.prompt.showInstallOptions([this](const QStringList& failedSteps) {
        parts_.prompt.information(registeredText(failedSteps), [this] { restart(); });
    });
}

QString TConnectOptionsLogic::registeredText(const QStringList& failedSteps)
{
    if (failedSteps.isEmpty())
        return connect_text::Registered;
    return connect_text::RegisteredIncomplete + QStringLiteral("\r- ") + failedSteps.join(QStringLiteral("\r- "))
        + QStringLiteral("\r") + connect_text::RestartFollows;
}

bool TConnectOptionsLogic::storeRegistration()
{
    const TMainObject& s = parts_.settings;
    return s.updateClientIni([&s](IniFile& ini) {
        ini.writeString("CONNECT", "SrvAddress", iniText(s.SrvAddress));
        ini.writeInteger("CONNECT", "SrvPort", s.SrvPort);
        ini.writeString("GROUP", "GroupSign", iniText(s.GroupSign));
        ini.writeString("GROUP", "GroupGUID", iniText(s.GroupGUID));
        ini.writeString("ROOM", "RoomSign", iniText(s.RoomSign));
        ini.writeString("ROOM", "RoomGUID", iniText(s.RoomGUID));
        ini.writeString("IDENT", "ClientSign", iniText(s.ClientSign));
        ini.writeString("IDENT", "ClientGUID", iniText(s.ClientGUID));
        ini.writeBool("CONNECT", "Register", s.Register);
        ini.writeBool("CONNECT", "AutoRestore", s.AutoRestore);
    });
}

void TConnectOptionsLogic::restart()
{
    connection_.disconnectFromMaster();
    // The dialog may have closed by then: the message stands on its own.
    parts_.power.setLateFailureHandler([this](const std::string& reason) {
        qCWarning(clientLog) << "restart failed:" << reason.c_str();
        parts_.prompt.error(connect_text::RestartFailed + QString::fromStdString(reason));
    });
    if (const Result restarted = parts_.power.reboot(); !restarted) {
        qCWarning(clientLog) << "restart failed:" << restarted.error().c_str();
        parts_.prompt.error(connect_text::RestartFailed + QString::fromStdString(restarted.error()),
                            [this] { emit finished(true); });
        return;
    }
    emit finished(true);
}

bool TConnectOptionsLogic::takeReply(const std::string& bytes, TreeList& reply)
{
    try {
        writeFileAtomically(parts_.settings.replyFilePath().toStdString(), bytes);
    } catch (const std::exception& error) {
        qCWarning(clientLog) << "registration reply not kept:" << error.what();
    }
    if (!TreeManager::loadBytes(reply, bytes))
        return false;
    parts_.documents.RestrictTree = reply;
    return true;
}

void TConnectOptionsLogic::setBusy(bool busy)
{
    busy_ = busy;
    emit changed();
}

} // namespace varnel::client
