#include "master/core/TMainObject.h"

#include "common/IniFile.h"
#include "platform/FileNameResolver.h"
#include "platform/KeyStore.h"
#include "platform/ProcessLimits.h"
#include "master/core/db/Stamps.h"

#include <QDir>
#include <QFile>

namespace varnel::master {

namespace {

constexpr const char* DatabaseSection = "DATABASE";
constexpr const char* ConnectSection = "CONNECT";
constexpr const char* SettingsSection = "SETTINGS";
constexpr const char* UpdateSection = "UPDATE";
constexpr const char* NewsSection = "NEWS";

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

} // namespace

TMainObject::TMainObject(const QString& home, UserPrompt& userPrompt, QObject* parent)
    : QObject(parent), homeFolder(withoutTrailingSlash(home)), prompt(userPrompt)
{
    AdminIdent = AdministratorIdent;
    DatabasePasswordFile = homeFolder + QLatin1Char('/') + PasswordFileName;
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
    const IniFile ini = IniFile::load(utf8(settingsPath()));
    const auto text = [&](const char* section, const char* key, const QString& fallback) {
        return qt(ini.readString(section, key, utf8(fallback)));
    };
    DataBaseDir = text(DatabaseSection, "DataBaseDir", homeFolder + QStringLiteral("/Daten/Default"));
    DataDir = text(DatabaseSection, "DataDir", homeFolder + QStringLiteral("/Daten/"));
    ServerType = text(DatabaseSection, "ServerType", QString());
    DatabaseHost = text(DatabaseSection, "DBHost", QStringLiteral("localhost"));
    DatabasePort = ini.readInteger(DatabaseSection, "DBPort", 5432);
    DatabaseName = text(DatabaseSection, "DBName", QStringLiteral("tablaro"));
    DatabaseUser = text(DatabaseSection, "DBUser", QStringLiteral("varnel"));
    DatabasePasswordFile = text(DatabaseSection, "DBPasswordFile", homeFolder + QLatin1Char('/') + PasswordFileName);
    BasePort = ini.readInteger(ConnectSection, "TCPIPPort", DefaultBasePort);
    DelByTeacher = ini.readBool(SettingsSection, "DelByTeacher", true);
    DelByStudent = ini.readBool(SettingsSection, "DelByStudent", false);
    ResetOnClose = ini.readBool(SettingsSection, "ResetOnClose", true);
    RestoreOnStart = ini.readBool(SettingsSection, "RestoreOnStart", false);
    Compress = ini.readInteger(SettingsSection, "Compress", 50);
    ImageRep = ini.readInteger(SettingsSection, "ImageRep", 30);
    LastUpdateVer = text(UpdateSection, "LastUpdateVer", QString());
    Disabletext = text(UpdateSection, "Disabletext", QString());
    ShowNews = ini.readBool(NewsSection, "SHOW", true);
    AdminIdent = AdministratorIdent;
    SetScreenshotTimer();
    return !DataBaseDir.isEmpty();
}

bool TMainObject::SaveSettings()
{
    try {
        writeRegistryCopy();
    } catch (const std::exception&) {
        // The registry copy is for other tools to read; the INI file below decides every value.
    }
    IniFile ini = IniFile::load(utf8(settingsPath()));
    ini.writeString(DatabaseSection, "DataBaseDir", oneLine(DataBaseDir));
    ini.writeString(DatabaseSection, "DataDir", oneLine(DataDir));
    ini.writeString(DatabaseSection, "ServerType", oneLine(ServerType));
    ini.writeString(DatabaseSection, "DBHost", oneLine(DatabaseHost));
    ini.writeInteger(DatabaseSection, "DBPort", DatabasePort);
    ini.writeString(DatabaseSection, "DBName", oneLine(DatabaseName));
    ini.writeString(DatabaseSection, "DBUser", oneLine(DatabaseUser));
    ini.writeString(DatabaseSection, "DBPasswordFile", oneLine(DatabasePasswordFile));
    ini.writeInteger(ConnectSection, "TCPIPPort", BasePort);
    ini.writeBool(SettingsSection, "DelByTeacher", DelByTeacher);
    ini.writeBool(SettingsSection, "DelByStudent", DelByStudent);
    ini.writeBool(SettingsSection, "ResetOnClose", ResetOnClose);
    ini.writeBool(SettingsSection, "RestoreOnStart", RestoreOnStart);
    ini.writeInteger(SettingsSection, "Compress", Compress);
    ini.writeInteger(SettingsSection, "ImageRep", ImageRep);
    ini.writeString(UpdateSection, "LastUpdateVer", oneLine(LastUpdateVer));
    ini.writeString(UpdateSection, "Disabletext", oneLine(Disabletext));
    SetScreenshotTimer();
    settingsError.clear();
    try {
        makePrivateFolder(utf8(homeFolder));
        ini.save(utf8(settingsPath()));
        return true;
    } catch (const std::exception& error) {
        settingsError = qt(error.what());
        return false;
    }
}

void TMainObject::writeRegistryCopy()
{
    auto key = KeyStore(utf8(registryRoot())).open(utf8(RegistryKeyPath), true);
    const std::pair<const char*, const QString*> strings[] = {{"DataBaseDir", &DataBaseDir}, {"DataDir", &DataDir},
        {"ServerType", &ServerType}, {"LastUpdateVer", &LastUpdateVer}, {"Disabletext", &Disabletext},
        {"DBHost", &DatabaseHost}, {"DBName", &DatabaseName}, {"DBUser", &DatabaseUser}};
    for (const auto& [name, value] : strings)
        key->writeString(name, utf8(*value));
    const std::pair<const char*, int> integers[] = {{"TCPIPPort", BasePort}, {"Compress", Compress},
        {"ImageRep", ImageRep}, {"DBPort", DatabasePort}, {"DelByTeacher", DelByTeacher ? 1 : 0},
        {"DelByStudent", DelByStudent ? 1 : 0}, {"ResetOnClose", ResetOnClose ? 1 : 0},
        {"RestoreOnStart", RestoreOnStart ? 1 : 0}};
    for (const auto& [name, value] : integers)
        key->writeInteger(name, value);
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
    if (!roules)
        roules = std::make_unique<db::TRoules>(Data(), [this] { return SignedInUser.USR_IDENT; });
    return *roules;
}

bool TMainObject::AdministratorExists()
{
    return Connection().scalar(QStringLiteral("SELECT COUNT(*) FROM USERS WHERE USR_IDENT = ?"), {AdminIdent}).toInt() > 0;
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
    db::Database& db = Connection();
    db.execute(QStringLiteral("DELETE FROM DADUVIVUVARU WHERE SHP_SESSIONID = ?"), {SessionIdent()});
    db.execute(QStringLiteral("DELETE FROM SHARPAPP WHERE SHP_SESSIONID = ?"), {SessionIdent()});
}

void TMainObject::ClearConnected()
{
    try {
        Connection().execute(QStringLiteral("DELETE FROM CONNECTED"));
    } catch (const db::DatabaseError&) {
        // The table is emptied again at the next stop; a failure here must not keep the master open.
    }
}

QString TMainObject::FindConnectedClient(const QString& room, const QString& sign)
{
    try {
        return db::Database::text(Connection().scalar(
            QStringLiteral("SELECT CON_LFDNR FROM CONNECTED WHERE CON_ROOM = ? AND CON_USERSIGN = ?"),
            {room.trimmed(), sign.trimmed()}));
    } catch (const db::DatabaseError&) {
        return {};
    }
}

void TMainObject::OpenClientMessage(const QString& room, const QString& sign)
{
    const QString client = FindConnectedClient(room, sign);
    if (!client.isEmpty() && ClientMessageOpener)
        ClientMessageOpener(client, room + QStringLiteral(" / ") + sign);
}

void TMainObject::ChoosePrograms(const db::TRoule& roule)
{
    if (ProgramChooser)
        ProgramChooser(db::TRoule(roule));
}

void TMainObject::SetDatabasePassword(const QString& password)
{
    db::Database::writePasswordFile(DatabasePasswordFile, password);
}

} // namespace varnel::master
