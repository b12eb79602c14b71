#include "master/core/console/TActiveConnectLogic.h"

#include "master/core/ConsoleProfile.h"
#include "master/core/Logging.h"
#include "master/core/TMainObject.h"
#include "master/core/server/ProgramCaptions.h"
#include "master/core/db/Connected.h"
#include "master/core/db/Profiles.h"
#include "master/core/db/RegisteredClients.h"
#include "master/core/db/TRoules.h"

#include "common/BrowserFlags.h"
#include "common/TreeListStream.h"
#include "platform/Check.h"

#include <algorithm>
#include <utility>

namespace varnel::master {

namespace {

// Where each section starts in the list read with all sections expanded (its header row).
constexpr std::array<int, 4> sectionStartRows{0, 5, 11, 18};

} // namespace

TActiveConnectLogic::TActiveConnectLogic(TMainObject& mainObject, QObject* parent)
    : QObject(parent), main(mainObject), queue(mainObject.IPClient)
{
    // Each reaction catches its own failure: a sign-in never fails because of the console.
    connect(&main.Events, &MasterEvents::onlineStateChanged, this,
        [this](const QString& clientIdent) { guarded("online state", [&] { RefreshOnlineState(clientIdent); }); });
    connect(&main.Events, &MasterEvents::addressSignedOut, this,
        [this](const QString& address) { guarded("sign-out", [&] { MarkAddressOffline(address); }); });
    connect(&main.MissingPrograms, &MissingProgramsReports::changed, this,
        [this](const QString& clientIdent) { guarded("missing programs", [&] { ShowMissingPrograms(clientIdent); }); });
    connect(&main.PcWarnings, &PcWarningsStore::changed, this,
        [this](const QString& clientIdent) { guarded("PC warnings", [&] { ShowWarnings(clientIdent); }); });
    // A profile editor that stored something: the box is read again and shows that profile.
    connect(&main, &TMainObject::profileDialogClosed, this, [this](const QString& ident, bool changed) {
        if (changed)
            guarded("profile box", [&] { LoadProfiles(ident); });
    });
    // The kiosk browser starts switched off with every console.
    main.BrowserFlags = QString::fromLatin1(BrowserFlags::Off.data(), BrowserFlags::Off.size());
    main.BrowserAddress.clear();
    main.BrowserClients.clear();
}

TActiveConnectLogic::~TActiveConnectLogic() = default;

// --- profile box ---

void TActiveConnectLogic::LoadProfiles(const QString& chosenIdent)
{
    profileList.clear();
    profileIndex = -1;
    try {
        for (const db::ProfileRow& row : db::Profiles(main.Connection()).visibleTo(main.SessionIdent()))
            profileList.append({row.ident, row.name});
    } catch (const db::DatabaseError& error) {
        main.Prompt().error(error.message());
    }
    // The registered clients without a profile can be shown like a profile of their own.
    const bool listed = std::any_of(profileList.begin(), profileList.end(),
        [](const ProfileEntry& entry) { return entry.ident == NoProfileIdent; });
    if (!listed)
        profileList.append({NoProfileIdent, NoProfileSign});
    // The box shows the first profile as chosen from the start, not an empty choice, unless it
    // is asked to show another.
    const auto chosen = std::find_if(profileList.begin(), profileList.end(),
        [&](const ProfileEntry& entry) { return !chosenIdent.isEmpty() && entry.ident == chosenIdent; });
    profileIndex = chosen == profileList.end() ? 0 : int(chosen - profileList.begin());
    emit profilesChanged();
    ChooseProfile(profileIndex);
}

void TActiveConnectLogic::ChooseProfile(int index)
{
    if (index < 0 || index >= profileList.size())
        return;
    profileIndex = index;
    LoadClientTree(profileList[index].ident);
    RefreshOnlineState({});
    LoadPrograms();
}

void TActiveConnectLogic::NewProfile()
{
    main.Roules().NewDialog();
}

void TActiveConnectLogic::EditProfile()
{
    if (profileIndex < 0 || profileList[profileIndex].ident == NoProfileIdent)
        return;
    main.Roules().EditDialog(profileList[profileIndex].ident);
}

void TActiveConnectLogic::DeleteProfile()
{
    if (profileIndex < 0 || profileList[profileIndex].ident == NoProfileIdent)
        return;
    if (main.Roules().Delete(profileList[profileIndex].ident))
        LoadProfiles();
}

// --- client tree ---

int TActiveConnectLogic::findNode(const QString& clientIdent) const
{
    if (clientIdent.isEmpty())
        return -1;
    for (std::size_t i = 0; i < tree.size(); ++i)
        if (tree[i].IndexUser == clientIdent)
            return int(i);
    return -1;
}

void TActiveConnectLogic::setMarked(int index, bool marked)
{
    VARNEL_CHECK(index >= 0 && std::size_t(index) < tree.size(), return);
    tree[index].marked = marked;
}

void TActiveConnectLogic::MarkAll()
{
    for (ClientNode& node : tree)
        node.marked = true;
    emit marksChanged();
}

void TActiveConnectLogic::LoadClientTree(const QString& profileIdent)
{
    tree.clear();
    focused = -1;
    treeProfileIdent = profileIdent;
    const bool withoutProfile = profileIdent == NoProfileIdent;
    topPanel = !withoutProfile;
    QString profileName;
    for (const ProfileEntry& entry : profileList)
        if (entry.ident == profileIdent)
            profileName = entry.name;

    treeProfile = {};
    try {
        db::Database& db = main.Connection();
        if (!withoutProfile) {
            // Its switches tell whether a PC has the profile (the "Profil" column).
            db::TRoules holder(main.Data(), [] { return QString(); });
            if (holder.Load(profileIdent))
                treeProfile = {profileName, db::TRoules::SwitchFlags(holder.Roule)};
        }
        db::RegisteredClients clients(db);
        for (const db::RegisteredClientRow& client :
            withoutProfile ? clients.withoutProfile() : clients.ofProfile(profileIdent)) {
            ClientNode node;
            node.GroupSign = withoutProfile ? NoProfileSign : profileName;
            node.IndexGroup = withoutProfile ? QStringLiteral("0") : profileIdent;
            node.IndexUser = client.clientIdent;
            node.UserSign = client.clientSign;
            node.ClientRoom = client.room;
            node.missingPrograms = desktopNames(main.MissingPrograms.of(node.IndexUser));
            node.warnings = main.PcWarnings.linesOf(node.IndexUser);
            tree.push_back(node);
        }
        // The tree is sorted on the PC name alike on every database engine.
        std::stable_sort(tree.begin(), tree.end(), [](const ClientNode& a, const ClientNode& b) {
            return QString::compare(a.UserSign, b.UserSign, Qt::CaseInsensitive) < 0;
        });
        db::SessionRestrictions store(db);
        for (ClientNode& node : tree) {
            const db::StoredRestrictions stored = store.StoredFor(node.IndexUser);
            if (!stored.found)
                continue;
            node.IndexActiveRoule = stored.flags;
            node.RouleSign = columnOf(node);
        }
    } catch (const db::DatabaseError& error) {
        main.Prompt().error(error.message());
    }
    if (!tree.empty()) {
        tree.front().marked = true;
        ShowNodeFlags(0);
    }
    emit treeReset();
    emit quickButtonsChanged();
}

void TActiveConnectLogic::RefreshOnlineState(const QString& clientIdent)
{
    Q_UNUSED(clientIdent); // every node is set
    for (ClientNode& node : tree)
        node.online = false;
    try {
        for (const db::ConnectedRow& row : db::Connected(main.Connection()).all()) {
            for (ClientNode& node : tree) {
                if (node.IndexUser != row.clientIdent)
                    continue;
                node.online = true;
                node.TCPConnectID = row.address;
                node.PCUserSign = row.userName;
            }
        }
    } catch (const db::DatabaseError& error) {
        qCWarning(masterLog) << "online state not read:" << error.what();
    }
    // A PC that is not signed in has no user.
    for (ClientNode& node : tree)
        if (!node.online)
            node.PCUserSign.clear();
    emit onlineStateChanged();
}

void TActiveConnectLogic::MarkAddressOffline(const QString& address)
{
    for (std::size_t i = 0; i < tree.size(); ++i) {
        ClientNode& node = tree[i];
        if (node.TCPConnectID != address)
            continue;
        node.online = false;
        node.PCUserSign.clear();
        emit nodeChanged(int(i));
    }
    emit onlineStateChanged();
}

QString TActiveConnectLogic::MissingProgramsHint(const ClientNode& node)
{
    return node.missingPrograms.isEmpty() ? QString() : NotAvailableText.arg(node.missingPrograms.join(QStringLiteral(", ")));
}

QString TActiveConnectLogic::RowWarnings(const ClientNode& node)
{
    QStringList lines = node.warnings;
    if (!node.missingPrograms.isEmpty())
        lines.prepend(MissingProgramsHint(node));
    return lines.join(QLatin1Char('\n'));
}

void TActiveConnectLogic::ShowWarnings(const QString& clientIdent)
{
    for (std::size_t i = 0; i < tree.size(); ++i) {
        if (tree[i].IndexUser != clientIdent)
            continue;
        tree[i].warnings = main.PcWarnings.linesOf(clientIdent);
        emit nodeChanged(int(i));
    }
}

void TActiveConnectLogic::ShowMissingPrograms(const QString& clientIdent)
{
    for (std::size_t i = 0; i < tree.size(); ++i) {
        if (tree[i].IndexUser != clientIdent)
            continue;
        tree[i].missingPrograms = desktopNames(main.MissingPrograms.of(clientIdent));
        emit nodeChanged(int(i));
    }
}

QStringList TActiveConnectLogic::desktopNames(const QStringList& reported) const
{
    // A PC without a program's entry can only name it by the entry's file; the profile's room
    // knows the name its desktops show, which the profile editor shows as well.
    if (reported.isEmpty() || treeProfileIdent.isEmpty())
        return reported;
    QHash<QString, QString> byFileCaption;
    try {
        db::Profiles profiles(main.Connection());
        const ProgramCaptions captions = ProgramCaptions::ofRoom(main.DataBaseDir, profiles.roomOf(treeProfileIdent));
        for (const db::ProfileProgramRow& row : profiles.programsOf(treeProfileIdent))
            byFileCaption.insert(ProgramCaptions::fileCaption(row.link), captions.captionOf(row.link));
    } catch (const db::DatabaseError& error) {
        qCWarning(masterLog) << "names of missing programs not read:" << error.what();
        return reported;
    }
    QStringList names;
    for (const QString& name : reported)
        names << byFileCaption.value(name, name);
    names.removeDuplicates();
    return names;
}

void TActiveConnectLogic::ShowNodeFlags(int index)
{
    VARNEL_CHECK(index >= 0 && std::size_t(index) < tree.size(), return);
    focused = index;
    listChecks = RestrictionFlags(tree[index].IndexActiveRoule.toStdString()).sectionListChecks();
    emit checksChanged();
}

void TActiveConnectLogic::ShowRunningApps()
{
    if (focused < 0 || std::size_t(focused) >= tree.size())
        return;
    const ClientNode& node = tree[std::size_t(focused)];
    main.OpenRunningApps(node.TCPConnectID, node.ClientRoom, node.GroupSign + QStringLiteral(" / ") + node.UserSign);
}

// --- check list ---

bool TActiveConnectLogic::isChecked(Restriction restriction) const
{
    const RestrictionInfo& info = restrictionInfo(restriction);
    return listChecks[sectionListIndex(info.section, info.item)];
}

void TActiveConnectLogic::setChecked(Restriction restriction, bool on)
{
    const RestrictionInfo& info = restrictionInfo(restriction);
    setCheckedAt(sectionListIndex(info.section, info.item), on);
}

void TActiveConnectLogic::setCheckedAt(int listIndex, bool on)
{
    if (listIndex < 0 || std::size_t(listIndex) >= listChecks.size() || listChecks[listIndex] == on)
        return;
    listChecks[listIndex] = on;
    emit checksChanged();
}

void TActiveConnectLogic::UncheckAll()
{
    listChecks = {};
    emit checksChanged();
}

int TActiveConnectLogic::sectionOfRow(int row)
{
    for (int section = int(sectionStartRows.size()) - 1; section >= 0; --section) {
        const int start = sectionStartRows[section];
        if (row >= start && row <= start + SectionListSectionSizes[section])
            return section;
    }
    return -1;
}

void TActiveConnectLogic::SetSectionAtRow(int row, bool on)
{
    const int section = sectionOfRow(row);
    if (section < 0)
        return;
    for (int item = 0; item < SectionListSectionSizes[section]; ++item)
        listChecks[sectionListIndex(section, item)] = on;
    emit checksChanged();
}

void TActiveConnectLogic::RestoreChecks()
{
    listChecks = checkBuffer;
    emit checksChanged();
}

void TActiveConnectLogic::UncheckShutdown()
{
    const RestrictionInfo& info = restrictionInfo(Restriction::Shutdown);
    checkBuffer[std::size_t(sectionListIndex(info.section, info.item))] = false;
    setChecked(Restriction::Shutdown, false);
}

// --- program list ---

void TActiveConnectLogic::LoadPrograms()
{
    programList.clear();
    programIndex = -1;
    if (profileIndex >= 0) {
        try {
            db::Profiles profiles(main.Connection());
            const QString profile = profileList[profileIndex].ident;
            const ProgramCaptions captions = ProgramCaptions::ofRoom(main.DataBaseDir, profiles.roomOf(profile));
            for (const db::ProfileProgramRow& row : profiles.programsOf(profile))
                programList.append({row.ident, row.link, captions.captionOf(row.link), row.icon});
        } catch (const db::DatabaseError& error) {
            qCWarning(masterLog) << "program list not read:" << error.what();
        }
    }
    emit programsChanged();
}

void TActiveConnectLogic::selectProgram(int index)
{
    programIndex = index >= 0 && index < programList.size() ? index : -1;
}

const ProgramEntry* TActiveConnectLogic::chosenProgram() const
{
    return programIndex >= 0 ? &programList[programIndex] : nullptr;
}

// --- quick buttons ---

std::array<bool, TActiveConnectLogic::QuickButtonCount> TActiveConnectLogic::quickButtons() const
{
    std::vector<RestrictionFlags> pcs;
    pcs.reserve(tree.size());
    for (const ClientNode& node : tree)
        pcs.emplace_back(node.IndexActiveRoule.toStdString());
    std::array<bool, QuickButtonCount> lit{};
    for (std::size_t i = 0; i < lit.size(); ++i)
        lit[i] = ShownRestrictions::inForce(buttonSettings[i], pcs, quickButtonLit[i]);
    return lit;
}

void TActiveConnectLogic::setQuickButtonSettings(const ShownRestrictions::Buttons& buttons)
{
    buttonSettings = buttons;
    showColumns();
    emit quickButtonsChanged();
}

QString TActiveConnectLogic::columnOf(const ClientNode& node) const
{
    return ShownRestrictions::columnText(RestrictionFlags(node.IndexActiveRoule.toStdString()), treeProfile,
        buttonSettings, node.browserShown ? CaptionParts::BrowserText : QString());
}

void TActiveConnectLogic::showColumns()
{
    for (std::size_t i = 0; i < tree.size(); ++i) {
        const QString text = columnOf(tree[i]);
        if (text == tree[i].RouleSign)
            continue;
        tree[i].RouleSign = text;
        emit nodeChanged(int(i));
    }
}

void TActiveConnectLogic::setQuickButton(int index, bool lit)
{
    if (index < 0 || index >= QuickButtonCount)
        return;
    quickButtonLit[index] = lit;
    emit quickButtonsChanged();
}

void TActiveConnectLogic::SwitchQuickButtonsOff()
{
    quickButtonLit = {};
    emit quickButtonsChanged();
}

// --- applying ---

TreeList TActiveConnectLogic::BuildProfile(const ClientNode& node, const RestrictionFlags& flags,
    const QStringList& menuLinks, const QString& startLink) const
{
    return ConsoleProfile{node.IndexUser, flags, menuLinks, startLink, StartProfileSwitch}.build(main);
}

void TActiveConnectLogic::ApplyToClient(int index)
{
    VARNEL_CHECK(index >= 0 && std::size_t(index) < tree.size(), return);
    ClientNode& node = tree[index];
    const RestrictionFlags flags = RestrictionFlags::fromSectionList(listChecks);
    node.IndexActiveRoule = QString::fromStdString(db::SessionRestrictions::withoutShutdown(flags).text());
    node.browserShown = !captions.browser.isEmpty();
    node.RouleSign = columnOf(node);

    const ProgramEntry* selected = chosenProgram();
    QStringList menuLinks;
    QList<db::SessionProgramRow> menuRows;
    if (flags.isSet(Restriction::ReplaceStartMenu)) {
        for (const ProgramEntry& program : programList) {
            menuLinks << program.link;
            menuRows.append({program.ident, program.displayName});
        }
    }
    try {
        db::SessionRestrictions(main.Connection())
            .Replace(db::SessionRestrictionRow::fromConsole(main.SessionIdent(), flags, node.IndexGroup, node.IndexUser,
                         selected ? selected->link : QString()),
                menuRows);
    } catch (const db::DatabaseError& error) {
        // The client's old rows stay; the teacher hears of it once the command is through.
        if (storeFailures.isEmpty())
            firstStoreError = error.message();
        storeFailures << node.UserSign;
    }
    const QString startLink = flags.isSet(Restriction::StartProgram) && selected ? selected->link : QString();
    main.NoteBrowserSentTo(node.IndexUser);
    send(node, BuildProfile(node, flags, menuLinks, startLink));
    emit nodeChanged(index);
    emit quickButtonsChanged();
}

void TActiveConnectLogic::send(const ClientNode& node, const TreeList& profile)
{
    const QString host = node.TCPConnectID.trimmed();
    if (host.isEmpty()) {
        // Never seen online: nowhere to send it.
        if (delivery)
            delivery->notReached(node.UserSign);
        return;
    }
    const std::string bytes = TreeListStream::write(profile);
    const auto port = quint16(portFor(main.BasePort, PortOffset::Restriction));
    queue.submit(net::OutgoingCommand::block(host, port, bytes),
        [host, pc = node.UserSign, tally = delivery ? delivery->follow(node.UserSign) : net::CommandQueue::Completion()](
            const net::CommandOutcome& outcome) {
            if (!outcome.ok())
                qCInfo(masterLog) << "profile for" << pc << "at" << host << "not sent:" << outcome.error;
            if (tally)
                tally(outcome);
        });
}

void TActiveConnectLogic::ApplyToNodes(const std::function<bool(const ClientNode&)>& pick)
{
    for (std::size_t i = 0; i < tree.size(); ++i) {
        if (!pick(tree[i]))
            continue;
        RestoreChecks();
        ApplyToClient(int(i));
    }
    ReportStoreFailures();
}

void TActiveConnectLogic::BeginDeliveryReport()
{
    delivery = net::DeliveryTally::begin();
}

void TActiveConnectLogic::EndDeliveryReport(std::function<void(QStringList notReached, int reached)> done)
{
    VARNEL_CHECK(delivery, return);
    const std::shared_ptr<net::DeliveryTally> tally = std::exchange(delivery, nullptr);
    // The tally calls back while it lives (it holds the callback), so the weak pointer finds it.
    tally->end([done = std::move(done), counted = std::weak_ptr<net::DeliveryTally>(tally)](const QStringList& notReached) {
        const std::shared_ptr<net::DeliveryTally> outcome = counted.lock();
        done(notReached, outcome ? outcome->reached() : 0);
    });
}

void TActiveConnectLogic::ReportStoreFailures()
{
    if (storeFailures.isEmpty())
        return;
    const QString text = StoreFailedMessage.arg(storeFailures.join(QStringLiteral(", ")), firstStoreError);
    storeFailures.clear();
    firstStoreError.clear();
    main.Prompt().error(text);
}

void TActiveConnectLogic::activate(const std::function<bool(const ClientNode&)>& pick)
{
    StoreChecks();
    ApplyToNodes(pick);
    // Shutting down is a one-shot: the next command does not send it again.
    setChecked(Restriction::Shutdown, false);
    StoreChecks();
}

void TActiveConnectLogic::lift(const std::function<bool(const ClientNode&)>& pick)
{
    UncheckAll();
    StoreChecks();
    ApplyToNodes(pick);
    SwitchQuickButtonsOff();
}

void TActiveConnectLogic::ActivateMarked()
{
    activate([](const ClientNode& node) { return node.marked; });
}

void TActiveConnectLogic::ActivateAll()
{
    activate([](const ClientNode&) { return true; });
}

void TActiveConnectLogic::LiftMarked()
{
    lift([](const ClientNode& node) { return node.marked; });
}

void TActiveConnectLogic::LiftAll()
{
    lift([](const ClientNode&) { return true; });
}

} // namespace varnel::master
