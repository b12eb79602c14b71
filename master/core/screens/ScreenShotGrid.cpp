#include "master/core/screens/ScreenShotGrid.h"

#include "master/core/TMainObject.h"
#include "master/core/net/CommandQueue.h"
#include "platform/JpegCodec.h"

#include <QSqlQuery>

#include <algorithm>

namespace varnel::master {

namespace {
QString column(const QSqlQuery& query, const char* name)
{
    return db::Database::text(query.value(QString::fromLatin1(name))).trimmed();
}
} // namespace

ScreenShotGrid::ScreenShotGrid(TMainObject& mainObject, QObject* parent)
    : QObject(parent), main(mainObject), commands(mainObject.IPClient)
{
    main.BigImageIntake = false; // the grid's creation ends any remote control's picture routing
}

void ScreenShotGrid::FillProfileBox()
{
    main.SetScreenshotTimer();
    if (entries.isEmpty())
        entries << AllClients;
    try {
        QSqlQuery query = main.Connection().query(QStringLiteral("SELECT ROL_SIGN1 FROM ROULES ORDER BY ROL_SIGN1"));
        while (query.next()) {
            const QString sign = column(query, "ROL_SIGN1");
            if (!entries.contains(sign))
                entries << sign;
        }
    } catch (const std::exception&) {
        // the box keeps what it has; the grid still works for all clients
    }
    entries.sort();
    if (profile.isEmpty())
        profile = AllClients;
    emit profileEntriesChanged();
}

void ScreenShotGrid::chooseProfile(const QString& entry)
{
    profile = entry;
    ClearGrid();
    clientList.clear();
    RequestScreens();
}

void ScreenShotGrid::ClearGrid()
{
    // At least one column, however narrow the window: the panels then stand one below the other.
    columnCount = std::max(1, windowWidth / ColumnPitch);
    nextX = Margin;
    nextY = Margin;
    placed.clear();
    emit cleared();
}

int ScreenShotGrid::placePanel(const QString& room, const QString& clientSign, const QString& ip)
{
    if (!placed.empty()) {
        if (placed.size() % std::size_t(columnCount) != 0) {
            nextX += StepX;
        } else {
            nextY += StepY;
            nextX = Margin;
        }
    }
    ThumbnailPanel panel;
    panel.tag = int(placed.size()) + 1;
    panel.x = nextX;
    panel.y = nextY;
    panel.RoomSign = room;
    panel.ClientSign = clientSign;
    panel.IP = ip;
    panel.processListItem = false;
    placed.push_back(std::move(panel));
    return int(placed.size()) - 1;
}

void ScreenShotGrid::AddPlaceholderPanel(const QString& room, const QString& clientSign)
{
    const auto existing = std::find_if(placed.begin(), placed.end(),
                                       [&](const ThumbnailPanel& p) { return p.ClientSign == clientSign; });
    if (existing != placed.end())
        return;
    const int index = placePanel(room, clientSign, QString());
    placed[std::size_t(index)].processListItem = true;
    emit panelPlaced(index);
}

void ScreenShotGrid::askForScreen(const QString& address)
{
    const std::string line = "GiveScreen," + std::to_string(main.Compress);
    commands.submit(net::OutgoingCommand::line(address, quint16(main.Ports().IPClient), line),
                    [this, address](const net::CommandOutcome& outcome) {
                        if (!outcome.ok())
                            ShowPlaceholderFor(address);
                    });
}

void ScreenShotGrid::RequestScreens()
{
    if (!main.ScreenshotIntake)
        return;
    try {
        if (profile.isEmpty() || profile == AllClients)
            requestAllConnected();
        else if (clientList.isEmpty())
            fillClientListOfProfile();
        else
            requestClientList();
    } catch (const std::exception&) {
        // a failed pass ends quietly; the next tick tries again
    }
}

void ScreenShotGrid::requestAllConnected()
{
    ClearGrid();
    clientList.clear();
    QSqlQuery query = main.Connection().query(
        QStringLiteral("SELECT CON_ROOM, CON_USERSIGN, CON_IP FROM CONNECTED ORDER BY CON_USERSIGN"));
    while (query.next()) {
        AddPlaceholderPanel(column(query, "CON_ROOM"), column(query, "CON_USERSIGN"));
        askForScreen(column(query, "CON_IP"));
    }
}

void ScreenShotGrid::fillClientListOfProfile()
{
    const QString ident = db::Database::text(
        main.Connection().scalar(QStringLiteral("SELECT ROL_IDENT FROM ROULES WHERE ROL_SIGN1 = ?"), {profile})).trimmed();
    if (ident.isEmpty())
        return;
    QSqlQuery query = main.Connection().query(
        QStringLiteral("SELECT RGC_IDENT, RGC_ROOM, RGC_SIGN FROM GROUPCLIENTS JOIN REGCLIENTS ON RGC_IDENT = GRC_INDEX_CLIENT "
                       "WHERE GRC_INDEX_GROUP = ? ORDER BY RGC_SIGN"),
        {ident});
    while (query.next()) {
        clientList << column(query, "RGC_IDENT");
        AddPlaceholderPanel(column(query, "RGC_ROOM"), column(query, "RGC_SIGN"));
    }
}

void ScreenShotGrid::requestClientList()
{
    for (const QString& ident : std::as_const(clientList)) {
        const QString address = db::Database::text(
            main.Connection().scalar(QStringLiteral("SELECT CON_IP FROM CONNECTED WHERE CON_LFDNR = ?"), {ident})).trimmed();
        if (address.isEmpty())
            continue; // not signed in: its panel keeps the placeholder
        askForScreen(address);
    }
}

void ScreenShotGrid::setPicture(ThumbnailPanel& panel, const QByteArray& jpeg)
{
    panel.jpeg.assign(jpeg.constData(), std::size_t(jpeg.size()));
    try {
        panel.picture = JpegCodec::decode(panel.jpeg, DecodeWidth, DecodeHeight);
    } catch (const std::exception&) {
        panel.picture = Bitmap(); // not a picture: the placeholder stands in
    }
}

void ScreenShotGrid::ReceiveScreen(const QByteArray& jpeg, const QString& senderAddress)
{
    QString room, sign;
    try {
        QSqlQuery query = main.Connection().query(
            QStringLiteral("SELECT CON_ROOM, CON_USERSIGN FROM CONNECTED WHERE CON_IP = ?"), {senderAddress});
        if (query.next()) {
            room = column(query, "CON_ROOM");
            sign = column(query, "CON_USERSIGN");
        }
    } catch (const std::exception&) {
        // shown in a panel without signs
    }
    for (std::size_t i = 0; i < placed.size(); ++i) {
        if (placed[i].ClientSign != sign)
            continue;
        placed[i].IP = senderAddress;
        setPicture(placed[i], jpeg);
        emit panelChanged(int(i));
        return;
    }
    const int index = placePanel(room, sign, senderAddress);
    setPicture(placed[std::size_t(index)], jpeg);
    emit panelPlaced(index);
}

void ScreenShotGrid::ShowPlaceholderFor(const QString& address)
{
    for (std::size_t i = 0; i < placed.size(); ++i) {
        if (placed[i].IP != address || address.isEmpty())
            continue;
        placed[i].picture = Bitmap();
        placed[i].jpeg.clear();
        emit panelChanged(int(i));
    }
}

void ScreenShotGrid::windowShown()
{
    ClearGrid();
}

void ScreenShotGrid::setQuality(int quality)
{
    main.Compress = quality;
}

void ScreenShotGrid::setRepeatSeconds(int seconds)
{
    main.ImageRep = seconds;
    main.ScreenshotTimerOn = seconds != 0;
    main.SetScreenshotTimer();
}

void ScreenShotGrid::refresh()
{
    ClearGrid();
    main.ScreenshotIntake = true;
    RequestScreens();
}

} // namespace varnel::master
