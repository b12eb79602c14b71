#include "master/core/screens/ScreenShotGrid.h"

#include "master/core/Logging.h"
#include "master/core/TMainObject.h"
#include "master/core/db/Connected.h"
#include "master/core/db/Profiles.h"
#include "master/core/db/RegisteredClients.h"
#include "master/core/net/CommandQueue.h"
#include "platform/JpegCodec.h"


#include <algorithm>

namespace varnel::master {

ScreenShotGrid::ScreenShotGrid(TMainObject& mainObject, QObject* parent)
    : QObject(parent), main(mainObject), commands(mainObject.IPClient)
{
    main.BigImageIntake = false; // the grid's creation ends any remote control's picture routing
    connect(&main.Events, &MasterEvents::addressSignedOut, this, &ScreenShotGrid::ShowPlaceholderFor);
}

void ScreenShotGrid::FillProfileBox()
{
    main.SetScreenshotTimer();
    if (entries.isEmpty())
        entries << AllClients;
    try {
        for (const QString& sign : db::Profiles(main.Connection()).names())
            if (!entries.contains(sign))
                entries << sign;
    } catch (const std::exception& error) {
        // the box keeps what it has; the grid still works for all clients
        qCWarning(masterLog) << "profile box not filled:" << error.what();
    }
    entries.sort();
    if (profile.isEmpty())
        profile = AllClients;
    emit profileEntriesChanged();
}

void ScreenShotGrid::opened()
{
    FillProfileBox();
    RequestScreens();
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
    } catch (const std::exception& error) {
        // the pass ends without a message; the next tick tries again
        qCWarning(masterLog) << "screen requests ended:" << error.what();
    }
}

void ScreenShotGrid::requestAllConnected()
{
    ClearGrid();
    clientList.clear();
    for (const db::ConnectedRow& row : db::Connected(main.Connection()).all()) {
        AddPlaceholderPanel(row.room, row.clientSign);
        askForScreen(row.address);
    }
}

void ScreenShotGrid::fillClientListOfProfile()
{
    const QString ident = db::Profiles(main.Connection()).identOf(profile);
    if (ident.isEmpty())
        return;
    for (const db::RegisteredClientRow& client : db::RegisteredClients(main.Connection()).ofProfile(ident)) {
        clientList << client.clientIdent.trimmed();
        AddPlaceholderPanel(client.room.trimmed(), client.clientSign.trimmed());
    }
}

void ScreenShotGrid::requestClientList()
{
    db::Connected connected(main.Connection());
    for (const QString& ident : std::as_const(clientList)) {
        const QStringList addresses = connected.addressesOf(ident);
        if (addresses.isEmpty() || addresses.front().isEmpty())
            continue; // not signed in: its panel keeps the placeholder
        askForScreen(addresses.front());
    }
}

void ScreenShotGrid::setPicture(ThumbnailPanel& panel, const QByteArray& jpeg)
{
    panel.jpeg.assign(jpeg.constData(), std::size_t(jpeg.size()));
    try {
        panel.picture = JpegCodec::decode(panel.jpeg, DecodeWidth, DecodeHeight);
    } catch (const std::exception& error) {
        panel.picture = Bitmap(); // not a picture: the placeholder stands in
        qCInfo(masterLog) << "picture from" << panel.IP << "not shown:" << error.what();
    }
}

void ScreenShotGrid::ReceiveScreen(const QByteArray& jpeg, const QString& senderAddress)
{
    QString room, sign;
    try {
        if (const auto row = db::Connected(main.Connection()).atAddress(senderAddress)) {
            room = row->room;
            sign = row->clientSign;
        }
    } catch (const std::exception& error) {
        // shown in a panel without signs
        qCWarning(masterLog) << "sender of a picture not read:" << error.what();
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
