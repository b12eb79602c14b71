#include "master/core/vnc/TVNCControlWindowLogic.h"

#include "master/core/TMainObject.h"
#include "master/core/net/CommandQueue.h"

#include <QDir>
#include <QTimer>

namespace varnel::master {

TVNCControlWindowLogic::TVNCControlWindowLogic(TMainObject& mainObject, QObject* parent)
    : QObject(parent), main(mainObject)
{
    connect(&connection, &VncConnection::connected, this, &TVNCControlWindowLogic::connectedToServer);
    connect(&connection, &VncConnection::failed, this, &TVNCControlWindowLogic::connectionFailed);
}

QString TVNCControlWindowLogic::settingsPath() const
{
    return QDir(main.home()).filePath(VncViewerSettings::FileName);
}

void TVNCControlWindowLogic::StartAndOpen(const QString& ip, const QString& name, const QString& roomSign)
{
    if (ip.isEmpty()) // nothing to start: the window says why it cannot connect
        return OpenVncWindow(ip, name, roomSign);
    // Failures are ignored: a server that already runs needs no start.
    main.IPClient.submit(net::OutgoingCommand::line(ip, quint16(main.Ports().IPClient), StartLine));
    QTimer::singleShot(StartWaitMs, this, [this, ip, name, roomSign] { OpenVncWindow(ip, name, roomSign); });
}

void TVNCControlWindowLogic::OpenVncWindow(const QString& ip, const QString& name, const QString& roomSign)
{
    if (connection.state() != VncConnection::State::Closed && ip != address)
        closed(); // another PC: the session to the last one ends
    address = ip;
    pcName = name;
    room = roomSign;
    emit showRequested();
}

QString TVNCControlWindowLogic::caption() const
{
    return QStringLiteral("VNC Kontrolle über Gruppe ") + room + QStringLiteral(" | Arbeitsplatz ") + pcName
        + QStringLiteral(" | Adresse ") + address;
}

void TVNCControlWindowLogic::activated()
{
    if (failedUntilClosed)
        return;
    if (address.isEmpty()) {
        // A PC that is not signed in has no address: there is nothing to connect to.
        failedUntilClosed = true;
        emit captionChanged(caption());
        emit errorShown(QStringLiteral("Error: ") + NoAddressText.arg(pcName));
        return;
    }
    current = VncViewerSettings::read(settingsPath());
    connection.setRelay(current);
    if (connection.state() == VncConnection::State::Closed) {
        if (current.passwordDamaged)
            emit warningShown(QStringLiteral("Warnung: Das Passwort in \"VarnelVNC.INI\" ist beschädigt; "
                                             "die Verbindung wird ohne Passwort versucht."));
        connection.open(address, current.Port, current);
    }
    emit captionChanged(caption());
}

void TVNCControlWindowLogic::connectedToServer()
{
    setPage(ShowVNC);
}

void TVNCControlWindowLogic::connectionFailed(const QString& message)
{
    failedUntilClosed = true;
    emit errorShown(QStringLiteral("Error: ") + message);
}

void TVNCControlWindowLogic::closed()
{
    setPage(StartVNC);
    connection.close();
    failedUntilClosed = false;
}

void TVNCControlWindowLogic::setPage(int page)
{
    if (page == currentPage)
        return;
    currentPage = page;
    emit pageChanged(page);
}

} // namespace varnel::master
