#include "master/core/TMainObject.h"

#include "common/BrowserFlags.h"
#include "common/IniFile.h"
#include "platform/FileNameResolver.h"
#include "platform/KeyStore.h"
#include "platform/Check.h"
#include "platform/SharedStore.h"
#include "master/core/Logging.h"
#include "master/core/db/Connected.h"
#include "master/core/db/SessionRestrictions.h"
#include "master/core/db/Stamps.h"

#include <QDir>
#include <QFile>

#include <optional>
#include <type_traits>
#include <variant>
#include <vector>

namespace varnel::master {

namespace {

std::string utf8(const QString& text)
{
    return text.toStdString();
}

QString qt(const std::string& text)
{
    return QString::fromStdString(text);
}

// A value is one line of its file: line breaks become blanks rather than new keys.
std::string oneLine(const QString& text)
{
    QString line = text;
    line.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
    return utf8(line);
}

QString withoutTrailingSlash(QString path)
{
    while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        path.chop(1);
    return path;
}

// Where a setting is kept: in the INI file and its registry copy, in the INI file only, or only
// read from the INI file.
enum class Kept { IniAndRegistry, IniOnly, ReadOnly };

// When a change takes effect: at once, or (the database and its folders, the ports) only when the
// master starts, as the servers and the database connection are made once at start-up.
enum class Applies { AtOnce, AtStart };

// One setting: its section and key, its member, and its default (a text default may lie below
// the home). LoadSettings, SaveSettings and the registry copy each run one loop over the table.
struct Setting {
    const char* section;
    const char* key;
    std::variant<QString TMainObject::*, int TMainObject::*, bool TMainObject::*> member;
    std::variant<QString, int, bool> fallback;
    Kept kept = Kept::IniAndRegistry;
    bool belowHome = false; // the text default is a path below the home
    Applies applies = Applies::AtOnce;
};

const std::vector<Setting>& settingsTable()
{
    using M = TMainObject;
    constexpr Applies AtStart = Applies::AtStart;
    static const std::vector<Setting> table = {
        {"DATABASE", "DataBaseDir", &M::DataBaseDir, QStringLiteral("Daten/Default"), Kept::IniAndRegistry, true, AtStart},
        {"DATABASE", "DataDir", &M::DataDir, QStringLiteral("Daten/"), Kept::IniAndRegistry, true, AtStart},
        {"DATABASE", "ServerType", &M::ServerType, QString(), Kept::IniAndRegistry, false, AtStart},
        {"DATABASE", "DBHost", &M::DatabaseHost, QStringLiteral("localhost"), Kept::IniAndRegistry, false, AtStart},
        {"DATABASE", "DBPort", &M::DatabasePort, 5432, Kept::IniAndRegistry, false, AtStart},
        {"DATABASE", "DBName", &M::DatabaseName, QStringLiteral("tablaro"), Kept::IniAndRegistry, false, AtStart},
        {"DATABASE", "DBUser", &M::DatabaseUser, QStringLiteral("varnel"), Kept::IniAndRegistry, false, AtStart},
        {"DATABASE", "DBPasswordFile", &M::DatabasePasswordFile, TMainObject::PasswordFileName, Kept::IniOnly, true, AtStart},
        {"CONNECT", "TCPIPPort", &M::BasePort, DefaultBasePort, Kept::IniAndRegistry, false, AtStart},
        {"SETTINGS", "DelByTeacher", &M::DelByTeacher, true},
        {"SETTINGS", "DelByStudent", &M::DelByStudent, false},
        {"SETTINGS", "ResetOnClose", &M::ResetOnClose, true},
        {"SETTINGS", "RestoreOnStart", &M::RestoreOnStart, false},
        {"SETTINGS", "Compress", &M::Compress, 50},
        {"SETTINGS", "ImageRep", &M::ImageRep, 30},
        {"UPDATE", "LastUpdateVer", &M::LastUpdateVer, QString()},
        {"UPDATE", "Disabletext", &M::Disabletext, QString()},
        {"NEWS", "SHOW", &M::ShowNews, true, Kept::ReadOnly},
        {"NEWS", "NewsHost", &M::NewsHost, QString(), Kept::ReadOnly},
        {"NEWS", "NewsPage", &M::NewsPage, QString(), Kept::ReadOnly},
    };
    return table;
}

// The values of the start-only settings, in table order.
TMainObject::StartValues startValuesOf(const TMainObject& main)
{
    TMainObject::StartValues values;
    for (const Setting& setting : settingsTable())
        if (setting.applies == Applies::AtStart)
            std::visit([&](auto member) { values.push_back(main.*member); }, setting.member);
    return values;
}

void putStartValues(TMainObject& main, const TMainObject::StartValues& values)
{
    std::size_t next = 0;
    for (const Setting& setting : settingsTable())
        if (setting.applies == Applies::AtStart)
            std::visit(
                [&](auto member) {
                    using Value = std::remove_reference_t<decltype(main.*member)>;
                    main.*member = std::get<Value>(values.at(next++));
                },
                setting.member);
}

// One start-only setting's value among `values`.
template <class Value>
Value startValueIn(const TMainObject::StartValues& values, Value TMainObject::*wanted)
{
    std::size_t next = 0;
    for (const Setting& setting : settingsTable()) {
        if (setting.applies != Applies::AtStart)
            continue;
        const auto* member = std::get_if<Value TMainObject::*>(&setting.member);
        if (member && *member == wanted)
            return std::get<Value>(values.at(next));
        ++next;
    }
    VARNEL_CHECK(false, return Value());
    return Value();
}

} // namespace

TMainObject::TMainObject(const QString& home, UserPrompt& userPrompt, QObject* parent)
    : QObject(parent), homeFolder(withoutTrailingSlash(home)), prompt(userPrompt)
{
    AdminIdent = AdministratorIdent;
    setDefaults();
    // A PC whose ident a second address claims is marked on its row.
    connect(&Events, &MasterEvents::pcClaimedByTwoAddresses, &PcWarnings, &PcWarningsStore::markClaimedTwice);
}

void TMainObject::setDefaults()
{
    for (const Setting& setting : settingsTable())
        std::visit(
            [&](auto member) {
                using Value = std::remove_reference_t<decltype(this->*member)>;
                Value value = std::get<Value>(setting.fallback);
                if constexpr (std::is_same_v<Value, QString>)
                    if (setting.belowHome)
                        value = homeFolder + QLatin1Char('/') + value;
                this->*member = value;
            },
            setting.member);
}

TMainObject::~TMainObject()
{
    // Holders first, then the connection they use; each step on its own so one failure stops no other.
    roules.reset();
    groups.reset();
    users.reset();
    access.reset();
    database.reset();
}

void TMainObject::NoteBrowserSentTo(const QString& clientIdent)
{
    const QString key = db::Database::text(clientIdent);
    if (varnel::BrowserFlags(BrowserFlags.toStdString()).opensBrowser())
        BrowserClients.insert(key);
    else
        BrowserClients.remove(key);
}

bool TMainObject::BrowserStartedFor(const QString& clientIdent) const
{
    return BrowserClients.contains(db::Database::text(clientIdent))
        && varnel::BrowserFlags(BrowserFlags.toStdString()).opensBrowser();
}

QString TMainObject::settingsPath() const
{
    return qt(resolveFileName(utf8(homeFolder), utf8(SettingsFileName)).string());
}

QString TMainObject::registryRoot() const
{
    return homeFolder + QLatin1Char('/') + RegistryFolderName;
}

bool TMainObject::LoadSettings()
{
    settingsError.clear();
    QFile file(settingsPath());
    if (file.exists() && !file.open(QIODevice::ReadOnly))
        settingsError = file.errorString();
    file.close();
    // While the master runs, what the file holds for the start-only settings waits for the next start.
    const std::optional<StartValues> running = isDatabaseOpen() ? std::optional(startValuesOf(*this)) : std::nullopt;
    const IniFile ini = IniFile::load(utf8(settingsPath()));
    setDefaults();
    for (const Setting& setting : settingsTable())
        std::visit(
            [&](auto member) {
                auto& value = this->*member;
                using Value = std::remove_reference_t<decltype(value)>;
                if constexpr (std::is_same_v<Value, QString>)
                    value = qt(ini.readString(setting.section, setting.key, utf8(value)));
                else if constexpr (std::is_same_v<Value, int>)
                    value = ini.readInteger(setting.section, setting.key, value);
                else
                    value = ini.readBool(setting.section, setting.key, value);
            },
            setting.member);
    nextStart.reset();
    if (running) {
        nextStart = startValuesOf(*this);
        putStartValues(*this, *running);
    }
    AdminIdent = AdministratorIdent;
    SetScreenshotTimer();
    return !NextStart().DataBaseDir.isEmpty();
}

bool TMainObject::SaveSettings()
{
    // The file and its registry copy get the next start's values of the start-only settings; the
    // running master keeps its own.
    const StartValues running = startValuesOf(*this);
    if (nextStart)
        putStartValues(*this, *nextStart);
    const bool saved = writeSettings();
    putStartValues(*this, running);
    return saved;
}

bool TMainObject::SaveSettingsOrTell()
{
    if (SaveSettings())
        return true;
    prompt.error(SettingsNotSavedMessage.arg(settingsPath(), settingsError));
    return false;
}

TMainObject::StartSettings TMainObject::NextStart() const
{
    if (!nextStart)
        return {DataBaseDir, DataDir, ServerType, BasePort};
    return {startValueIn(*nextStart, &TMainObject::DataBaseDir), startValueIn(*nextStart, &TMainObject::DataDir),
        startValueIn(*nextStart, &TMainObject::ServerType), startValueIn(*nextStart, &TMainObject::BasePort)};
}

void TMainObject::SetNextStart(const StartSettings& settings)
{
    const auto put = [this, &settings] {
        DataBaseDir = settings.DataBaseDir;
        DataDir = settings.DataDir;
        ServerType = settings.ServerType;
        BasePort = settings.BasePort;
    };
    // Before start-up has opened the database the values are those of this start.
    if (!isDatabaseOpen()) {
        put();
        return;
    }
    const StartValues running = startValuesOf(*this);
    if (nextStart)
        putStartValues(*this, *nextStart);
    put();
    nextStart = startValuesOf(*this);
    putStartValues(*this, running);
}

bool TMainObject::writeSettings()
{
    try {
        writeRegistryCopy();
    } catch (const std::exception& error) {
        // The registry copy is for other tools to read; the INI file below decides every value.
        qCInfo(masterLog) << "registry copy of the settings not written:" << error.what();
    }
    IniFile ini = IniFile::load(utf8(settingsPath()));
    for (const Setting& setting : settingsTable()) {
        if (setting.kept == Kept::ReadOnly)
            continue;
        std::visit(
            [&](auto member) {
                const auto& value = this->*member;
                using Value = std::remove_cvref_t<decltype(value)>;
                if constexpr (std::is_same_v<Value, QString>)
                    ini.writeString(setting.section, setting.key, oneLine(value));
                else if constexpr (std::is_same_v<Value, int>)
                    ini.writeInteger(setting.section, setting.key, value);
                else
                    ini.writeBool(setting.section, setting.key, value);
            },
            setting.member);
    }
    SetScreenshotTimer();
    settingsError.clear();
    try {
        makePrivateFolder(utf8(homeFolder));
        ini.save(utf8(settingsPath()));
        return true;
    } catch (const std::exception& error) {
        qCWarning(masterLog) << "settings not written:" << error.what();
        settingsError = qt(error.what());
        return false;
    }
}

void TMainObject::writeRegistryCopy()
{
    auto key = KeyStore(utf8(registryRoot())).open(utf8(RegistryKeyPath), true);
    for (const Setting& setting : settingsTable()) {
        if (setting.kept != Kept::IniAndRegistry)
            continue;
        std::visit(
            [&](auto member) {
                const auto& value = this->*member;
                if constexpr (std::is_same_v<std::remove_cvref_t<decltype(value)>, QString>)
                    key->writeString(setting.key, utf8(value));
                else
                    key->writeInteger(setting.key, int(value)); // booleans as 0 or 1
            },
            setting.member);
    }
    key->save();
}

void TMainObject::SetScreenshotTimer()
{
    ScreenshotTimerOn = ImageRep != 0;
    if (ImageRep > 0 && ImageRep <= 24 * 3600) {
        screenshotTimer.setInterval(ImageRep * 1000);
        screenshotTimer.start();
    } else {
        screenshotTimer.stop();
    }
}

void TMainObject::OpenDatabase()
{
    db::DatabaseSettings settings;
    settings.ServerType = ServerType;
    settings.DataBaseDir = DataBaseDir;
    settings.host = DatabaseHost;
    settings.port = DatabasePort;
    settings.name = DatabaseName;
    settings.user = DatabaseUser;
    settings.passwordFile = DatabasePasswordFile;
    ConnectionString = settings.usesServer()
        ? QStringLiteral("QPSQL:host=%1;port=%2;dbname=%3;user=%4")
              .arg(DatabaseHost)
              .arg(DatabasePort)
              .arg(DatabaseName, DatabaseUser)
        : QStringLiteral("QSQLITE:%1/%2").arg(DataBaseDir, db::SqliteFileName);
    roules.reset();
    groups.reset();
    users.reset();
    access.reset();
    database.reset();
    database = db::Database::open(settings);
    access = std::make_unique<db::DataAccess>(*database, prompt);
}

db::Database& TMainObject::Connection()
{
    if (!database)
        throw db::DatabaseError(QStringLiteral("die Datenbank ist nicht geöffnet"));
    return *database;
}

db::DataAccess& TMainObject::Data()
{
    Connection();
    return *access;
}

QString TMainObject::NewIdent()
{
    return db::makeIdent();
}

bool TMainObject::DeleteWithHistory(const QString& table, const QString& keyColumn, bool confirm, const QString& key)
{
    return Data().DeleteWithHistory(table, keyColumn, confirm, key);
}

bool TMainObject::CheckDuplicate(const QString& table, const QString& column, const QString& value)
{
    return Data().CheckDuplicate(table, column, value);
}

db::TUsers& TMainObject::Users()
{
    if (!users)
        users = std::make_unique<db::TUsers>(Data(), [this] { return SignedInUser.USR_IDENT; });
    return *users;
}

db::TGroups& TMainObject::Groups()
{
    if (!groups)
        groups = std::make_unique<db::TGroups>(Data());
    return *groups;
}

db::TRoules& TMainObject::Roules()
{
    if (!roules) {
        roules = std::make_unique<db::TRoules>(Data(), [this] { return SignedInUser.USR_IDENT; });
        connect(roules.get(), &db::TRoules::dialogRequested, this, &TMainObject::profileDialogRequested);
        connect(roules.get(), &db::TRoules::dialogClosed, this, &TMainObject::profileDialogClosed);
    }
    return *roules;
}

bool TMainObject::AdministratorExists()
{
    return Users().Exists(AdminIdent);
}

bool TMainObject::CreateAdministrator(const QString& loginName, const QString& password)
{
    db::TUsers& holder = Users(); // throws without a database
    holder.User = {};
    holder.User.USR_LOGINNAME = loginName;
    holder.User.USR_FULLNAME = QStringLiteral("Administrator");
    holder.SetPassword(password);
    return holder.Add(AdminIdent);
}

void TMainObject::DeleteSessionRestrictions()
{
    db::SessionRestrictions(Connection()).DeleteSession(SessionIdent());
}

void TMainObject::ClearConnected()
{
    try {
        db::Connected(Connection()).clear();
    } catch (const db::DatabaseError& error) {
        // The list is emptied again at the next stop; a failure here must not keep the master open.
        qCWarning(masterLog) << "signed-in clients not cleared:" << error.what();
    }
}

QString TMainObject::FindConnectedClient(const QString& room, const QString& sign)
{
    try {
        return db::Connected(Connection()).clientWithSign(room.trimmed(), sign.trimmed());
    } catch (const db::DatabaseError& error) {
        qCWarning(masterLog) << "signed-in client of" << room << sign << "not read:" << error.what();
        return {};
    }
}

void TMainObject::OpenClientMessage(const QString& room, const QString& sign)
{
    const QString client = FindConnectedClient(room, sign);
    if (client.isEmpty()) {
        Prompt().information(MessageNotReachedText.arg(sign.trimmed()));
        return;
    }
    emit clientMessageRequested(client, room.trimmed() + QStringLiteral(" / ") + sign.trimmed());
}

void TMainObject::OpenTreeMessage(int mode, ConsoleTreeRows rows)
{
    emit treeMessageRequested(mode, rows);
}

void TMainObject::OpenRunningApps(const QString& address, const QString& room, const QString& title)
{
    emit runningAppsRequested(address.trimmed(), room.trimmed(), title);
}

void TMainObject::SetSnapshotSource(const QString& address, const QString& pcName, const QString& room)
{
    emit snapshotSourceRequested(address.trimmed(), pcName, room);
}

void TMainObject::RequestSnapshot(const QString& address)
{
    if (address.trimmed().isEmpty())
        return;
    SittingPlanIntake = true;
    SnapshotAddress = address.trimmed();
    const std::string line = "GiveScreen," + std::to_string(Compress);
    IPClient.submit(net::OutgoingCommand::line(SnapshotAddress, quint16(Ports().IPClient), line));
}

void TMainObject::ShowPlanFor(const QString& pcName)
{
    emit seatPlanRequested(pcName.trimmed());
}

void TMainObject::OpenVncWindow(const QString& address, const QString& pcName, const QString& room)
{
    emit vncWindowRequested(address.trimmed(), pcName, room);
}

void TMainObject::ChoosePrograms(const db::TRoule& roule)
{
    emit programChoiceRequested(db::TRoule(roule));
}

void TMainObject::ProgramChoiceClosed(const QString& profileIdent)
{
    emit programChoiceClosed(profileIdent);
}

void TMainObject::SetDatabasePassword(const QString& password)
{
    db::Database::writePasswordFile(DatabasePasswordFile, password);
}

} // namespace varnel::master
