#include "master/core/screens/TSpeedBarLogic.h"

#include "master/core/ConsoleProfile.h"
#include "master/core/Logging.h"
#include "master/core/TMainObject.h"
#include "master/core/db/Connected.h"
#include "master/core/db/DatabaseError.h"
#include "master/core/db/RegisteredClients.h"
#include "master/core/db/SessionRestrictions.h"
#include "master/core/net/WireText.h"
#include "platform/Check.h"
#include "platform/JpegCodec.h"

#include "common/Ports.h"
#include "common/RestrictionProfile.h"
#include "common/TreeListStream.h"

#include <QDir>

#include <algorithm>

namespace varnel::master {

TSpeedBarLogic::TSpeedBarLogic(TMainObject& mainObject, QObject* parent)
    : QObject(parent), main(mainObject)
{
    connect(&screenTimer, &QTimer::timeout, this, &TSpeedBarLogic::RequestScreens);
    connect(&main.Events, &MasterEvents::addressSignedOut, this, &TSpeedBarLogic::ShowEmptyFor);
}

TSpeedBarLogic::~TSpeedBarLogic() = default;

QString TSpeedBarLogic::quickButtonsPath() const
{
    return QDir(main.home()).filePath(QuickButtonSettings::FileName);
}

void TSpeedBarLogic::setStatus(const QString& text)
{
    status = text;
    emit statusChanged();
}

void TSpeedBarLogic::setChecked(int item, bool on)
{
    VARNEL_CHECK(item >= 0 && item < ItemCount, return);
    boxChecks[std::size_t(item)] = on;
    emit checksChanged();
}

bool TSpeedBarLogic::hasProfile() const
{
    return profileIndex >= 0 && std::size_t(profileIndex) < profileList.size();
}

QString TSpeedBarLogic::chosenProfileIdent() const
{
    return hasProfile() ? profileList[std::size_t(profileIndex)].ident : QString();
}

// --- events ---

void TSpeedBarLogic::shown()
{
    expanded = false;
    tall = false;
    emit heightChanged();
    profileList.clear();
    profileIndex = -1;
    try {
        // The teacher's own profiles and the public ones, as in the classroom console.
        profileList = db::Profiles(main.Connection()).visibleTo(main.SessionIdent());
    } catch (const std::exception& error) {
        qCWarning(masterLog) << "speed bar's profile box not filled:" << error.what();
    }
    if (!profileList.empty())
        profileIndex = 0;
    emit profilesChanged();
    ShowStoredStatus();
    buttons = QuickButtonSettings::read(quickButtonsPath(), QuickButtonSettings::DialogRestrictDefault);
    emit quickButtonsChanged();
}

void TSpeedBarLogic::hidden()
{
    placed.clear();
    emit thumbnailsReset();
    screenTimer.stop();
}

void TSpeedBarLogic::collapse()
{
    tall = false;
    emit heightChanged();
    main.ScreenshotIntake = false;
    screenTimer.stop();
}

void TSpeedBarLogic::focusLost()
{
    collapse();
    emit raiseRequested();
}

void TSpeedBarLogic::chooseProfile(int index)
{
    profileIndex = index >= 0 && std::size_t(index) < profileList.size() ? index : -1;
    ShowStoredStatus();
    if (hasProfile())
        BuildThumbnails();
}

void TSpeedBarLogic::ShowStoredStatus()
{
    if (!hasProfile()) {
        setStatus(NoRestrictionsText);
        return;
    }
    RestrictionFlags inForce = RestrictionFlags::allOff();
    try {
        db::SessionRestrictions rows(main.Connection());
        for (const db::RegisteredClientRow& client : db::RegisteredClients(main.Connection()).ofProfile(chosenProfileIdent())) {
            const db::StoredRestrictions stored = rows.StoredFor(client.clientIdent.trimmed());
            if (!stored.found)
                continue;
            const RestrictionFlags flags = flagsForSignIn(stored.flags);
            for (std::size_t position = 0; position < RestrictionCount; ++position)
                if (flags.isSet(position))
                    inForce.set(position, true);
        }
    } catch (const std::exception& error) {
        qCWarning(masterLog) << "speed bar: the stored restrictions cannot be read:" << error.what();
        return;
    }
    QStringList captions;
    for (const RestrictionInfo& info : restrictionTable()) {
        if (!inForce.isSet(info.restriction))
            continue;
        const std::string_view caption = info.speedBarCaption.empty() ? info.caption : info.speedBarCaption;
        captions << QString::fromUtf8(caption.data(), qsizetype(caption.size()));
    }
    setStatus(captions.isEmpty() ? NoRestrictionsText : ActivePrefix + captions.join(QStringLiteral(", ")));
}

// --- buttons ---

void TSpeedBarLogic::QuickButtonClick(int index)
{
    VARNEL_CHECK(index >= 0 && index < QuickButtonSettings::Count, return);
    const QuickButton& button = buttons.buttons[std::size_t(index)];
    setStatus(ActivePrefix + button.Hint);
    ShowFlagsInBox(button.Restrict);
    ApplyToGroup();
}

void TSpeedBarLogic::ApplyIndividual()
{
    setStatus(IndividualText);
    ApplyToGroup();
}

void TSpeedBarLogic::ClearRestrictions()
{
    setStatus(NoRestrictionsText);
    ShowFlagsInBox(RestrictionFlags::allOff(SpeedBarItemCount));
    ApplyToGroup();
}

void TSpeedBarLogic::ToggleScreens()
{
    if (expanded) {
        collapse();
        expanded = false;
        return;
    }
    tall = true;
    emit heightChanged();
    main.ScreenshotIntake = true;
    if (main.ImageRep != 0)
        screenTimer.start(main.ImageRep * 1000);
    if (!hasProfile())
        return;
    BuildThumbnails();
    expanded = true;
}

void TSpeedBarLogic::ReturnToNormalView()
{
    main.ScreenshotIntake = false;
    emit normalViewRequested();
}

// --- operations ---

void TSpeedBarLogic::ShowFlagsInBox(const RestrictionFlags& flags)
{
    boxChecks = flags.speedBarChecks();
    emit checksChanged();
}

TreeList TSpeedBarLogic::BuildProfile(const QString& clientIdent, const RestrictionFlags& flags) const
{
    RestrictionProfile::Content content; // row 0 "Restrict" alone: no lock text, no browser
    content.clientIdent = net::toWire(clientIdent);
    content.flags = flags;
    content.resetOnClose = main.ResetOnClose;
    content.restoreOnStart = main.RestoreOnStart;
    content.delByStudent = main.DelByStudent;
    return RestrictionProfile::build(content);
}

void TSpeedBarLogic::ApplyToGroup()
{
    const RestrictionFlags flags = RestrictionFlags::fromSpeedBar(boxChecks);
    // Shutting down goes out once: the next apply must not shut the PCs down again.
    setChecked(ShutdownItem, false);
    if (!hasProfile())
        return;
    const QString profileIdent = chosenProfileIdent();
    QStringList storeFailures;
    QString firstError;
    try {
        const auto clients = db::RegisteredClients(main.Connection()).ofProfile(profileIdent);
        db::SessionRestrictions rows(main.Connection());
        db::Connected connected(main.Connection());
        for (const db::RegisteredClientRow& client : clients) {
            const QString ident = client.clientIdent.trimmed();
            main.BrowserClients.remove(ident); // its profile closes the kiosk browser
            try {
                rows.Replace(db::SessionRestrictionRow::fromSpeedBar(main.SessionIdent(), flags, profileIdent, ident), {});
            } catch (const db::DatabaseError& error) {
                // This PC keeps its old rows; the others go on.
                if (storeFailures.isEmpty())
                    firstError = error.message();
                storeFailures << client.clientSign.trimmed();
            }
            const QStringList addresses = connected.addressesOf(ident);
            if (!addresses.isEmpty() && !addresses.front().trimmed().isEmpty())
                sendProfile(ident, addresses.front().trimmed(), flags);
        }
    } catch (const std::exception& error) {
        main.Prompt().error(QString::fromStdString(error.what()));
        return;
    }
    if (!storeFailures.isEmpty())
        main.Prompt().error(db::SessionRestrictions::StoreFailedMessage.arg(storeFailures.join(QStringLiteral(", ")), firstError));
}

void TSpeedBarLogic::sendProfile(const QString& clientIdent, const QString& address, const RestrictionFlags& flags)
{
    const std::string bytes = TreeListStream::write(BuildProfile(clientIdent, flags));
    const auto port = quint16(portFor(main.BasePort, PortOffset::Restriction));
    main.IPClient.submit(net::OutgoingCommand::block(address, port, bytes), [address](const net::CommandOutcome& outcome) {
        if (!outcome.ok())
            qCInfo(masterLog) << "speed bar's profile for" << address << "not sent:" << outcome.error;
    });
}

void TSpeedBarLogic::BuildThumbnails()
{
    placed.clear();
    const int perRow = std::max(1, BarWidth / ColumnPitch);
    try {
        int x = FirstX, y = FirstY;
        for (const db::RegisteredClientRow& client : db::RegisteredClients(main.Connection()).ofProfile(chosenProfileIdent())) {
            if (!placed.empty()) {
                if (placed.size() % std::size_t(perRow) != 0) {
                    x += StepX;
                } else {
                    x = FirstX;
                    y += StepY;
                }
            }
            SpeedBarThumbnail thumbnail;
            thumbnail.tag = int(placed.size()) + 1;
            thumbnail.x = x;
            thumbnail.y = y;
            thumbnail.RoomSign = client.room.trimmed();
            thumbnail.ClientSign = client.clientSign.trimmed();
            thumbnail.clientIdent = client.clientIdent.trimmed();
            placed.push_back(std::move(thumbnail));
        }
    } catch (const std::exception& error) {
        qCWarning(masterLog) << "speed bar's thumbnails not built:" << error.what();
    }
    emit thumbnailsReset();
    // The first pictures at once, not only at the timer's first tick.
    if (main.ScreenshotIntake)
        RequestScreens();
}

void TSpeedBarLogic::RequestScreens()
{
    const std::string line = "GiveScreen," + std::to_string(main.Compress);
    const auto port = quint16(portFor(main.BasePort, PortOffset::ClientCommand));
    try {
        db::Connected connected(main.Connection());
        for (SpeedBarThumbnail& thumbnail : placed) {
            const QStringList addresses = connected.addressesOf(thumbnail.clientIdent);
            if (addresses.isEmpty() || addresses.front().trimmed().isEmpty())
                continue; // offline: it keeps its last picture
            const QString address = addresses.front().trimmed();
            thumbnail.IP = address;
            ownClient.submit(net::OutgoingCommand::line(address, port, line), [this, address](const net::CommandOutcome& outcome) {
                if (!outcome.ok())
                    ShowEmptyFor(address);
            });
        }
    } catch (const std::exception& error) {
        // the pass ends; the next tick tries again
        qCWarning(masterLog) << "speed bar's screen requests ended:" << error.what();
    }
}

void TSpeedBarLogic::ReceiveScreen(const QByteArray& jpeg, const QString& senderAddress)
{
    const auto it = std::find_if(placed.begin(), placed.end(),
        [&](const SpeedBarThumbnail& thumbnail) { return !senderAddress.isEmpty() && thumbnail.IP == senderAddress; });
    if (it == placed.end())
        return;
    it->jpeg.assign(jpeg.constData(), std::size_t(jpeg.size()));
    try {
        it->picture = JpegCodec::decode(it->jpeg, PanelWidth, PanelHeight);
    } catch (const std::exception& error) {
        it->picture = Bitmap();
        qCInfo(masterLog) << "speed bar's picture from" << senderAddress << "not shown:" << error.what();
    }
    emit thumbnailChanged(int(it - placed.begin()));
}

void TSpeedBarLogic::ShowEmptyFor(const QString& address)
{
    if (address.isEmpty())
        return;
    for (std::size_t i = 0; i < placed.size(); ++i) {
        if (placed[i].IP != address)
            continue;
        placed[i].picture = Bitmap();
        placed[i].jpeg.clear();
        emit thumbnailChanged(int(i));
    }
}

} // namespace varnel::master
