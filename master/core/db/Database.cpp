#include "master/core/db/Database.h"

#include "common/SystemErrorText.h"
#include "platform/SharedStore.h"
#include "platform/SecretFile.h"
#include "master/core/db/Stamps.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QUuid>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>


namespace varnel::master::db {

namespace {

QString uniqueConnectionName()
{
    return QStringLiteral("varnel-db-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
}

QString errorText(const QSqlError& error)
{
    QString text = error.text().trimmed();
    return text.isEmpty() ? QStringLiteral("unbekannter Datenbankfehler") : text;
}

QString trimmedRight(QString text)
{
    qsizetype end = text.size();
    while (end > 0 && text.at(end - 1) == QLatin1Char(' '))
        --end;
    text.truncate(end);
    return text;
}

// The database file and its write-ahead log hold the teacher accounts: the owner's only, or in a
// store shared by the teachers' group that group's too. A new file gets its mode before SQLite
// opens it (SQLite gives its log files the database file's mode).
void keepToOwner(const QString& file)
{
    const std::string path = QFile::encodeName(file).toStdString();
    // Made new only, never through a link someone put under its name.
    if (const int made = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600); made >= 0)
        ::close(made);
    for (const char* suffix : {"", "-wal", "-shm", "-journal"})
        keepFileToItsFolder(path + suffix);
}

} // namespace

Database::Database(const QString& name, Engine engine) : connectionName(name), kind(engine) {}

Database::~Database()
{
    prepared.clear();
    {
        QSqlDatabase db = QSqlDatabase::database(connectionName, false);
        if (db.isOpen())
            db.close();
    }
    QSqlDatabase::removeDatabase(connectionName);
}

std::unique_ptr<Database> Database::open(const DatabaseSettings& settings)
{
    if (settings.usesServer())
        return openPostgres(
            settings.host, settings.port, settings.name, settings.user, readPasswordFile(settings.passwordFile));
    if (!settings.ServerType.isEmpty() && settings.ServerType != LocalServerType)
        throw DatabaseError(QStringLiteral("unbekannter Datenbank-Servertyp \"%1\"").arg(settings.ServerType));
    if (settings.DataBaseDir.isEmpty())
        throw DatabaseError(QStringLiteral("kein Datenbankverzeichnis eingestellt"));
    if (!makePrivateFolder(QFile::encodeName(settings.DataBaseDir).toStdString()))
        throw DatabaseError(QStringLiteral("Datenbankverzeichnis %1 kann nicht angelegt werden: %2")
                                .arg(settings.DataBaseDir, QString::fromStdString(systemErrorText(errno))));
    return openSqlite(QDir(settings.DataBaseDir).filePath(SqliteFileName));
}

std::unique_ptr<Database> Database::openSqlite(const QString& file)
{
    keepToOwner(file);
    const QString name = uniqueConnectionName();
    std::unique_ptr<Database> database(new Database(name, Engine::Sqlite));
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
    db.setDatabaseName(file);
    db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000"));
    if (!db.open())
        throw DatabaseError(errorText(db.lastError()));
    database->execute(QStringLiteral("PRAGMA foreign_keys = OFF"));
    // Write-ahead log with syncs at checkpoints only: a commit no longer waits for the disk, so a
    // room of PCs signing in at once is served in a fraction of a second instead of one disk
    // sync per sign-in; after a power cut the file is still whole, only the last commits may be gone.
    database->query(QStringLiteral("PRAGMA journal_mode = WAL"));
    database->execute(QStringLiteral("PRAGMA synchronous = NORMAL"));
    database->prepareSchema();
    keepToOwner(file); // the write-ahead log and its index, made by the first write
    return database;
}

std::unique_ptr<Database> Database::openPostgres(
    const QString& host, int port, const QString& name, const QString& user, const QString& password)
{
    const QString connection = uniqueConnectionName();
    std::unique_ptr<Database> database(new Database(connection, Engine::Postgres));
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), connection);
    db.setHostName(host);
    db.setPort(port);
    db.setDatabaseName(name);
    db.setUserName(user);
    db.setPassword(password);
    db.setConnectOptions(QStringLiteral("connect_timeout=5"));
    if (!db.open())
        throw DatabaseError(errorText(db.lastError()));
    // As with SQLite's write-ahead log: a commit does not wait for the server's disk, so sign-ins
    // of a whole room are not serialised behind one disk sync each; a server crash may lose the
    // last commits, never consistency.
    database->execute(QStringLiteral("SET synchronous_commit TO OFF"));
    database->prepareSchema();
    return database;
}

QString Database::readPasswordFile(const QString& path)
{
    if (path.isEmpty())
        throw DatabaseError(QStringLiteral("keine Passwortdatei für die Datenbank eingestellt"));
    try {
        const QString content = QString::fromUtf8(readSecretFile(QFile::encodeName(path).toStdString()));
        return content.section(QLatin1Char('\n'), 0, 0).remove(QLatin1Char('\r'));
    } catch (const std::exception& error) {
        throw DatabaseError(QStringLiteral("Passwortdatei: %1").arg(QString::fromStdString(error.what())));
    }
}

void Database::writePasswordFile(const QString& path, const QString& password)
{
    try {
        writeSecretFile(QFile::encodeName(path).toStdString(), (password + QLatin1Char('\n')).toStdString());
    } catch (const std::exception& error) {
        throw DatabaseError(QStringLiteral("Passwortdatei %1 kann nicht geschrieben werden: %2")
                                .arg(path, QString::fromStdString(error.what())));
    }
}

QSqlDatabase Database::connection() const
{
    return QSqlDatabase::database(connectionName, false);
}

std::function<std::unique_ptr<Database>()> Database::anotherConnection() const
{
    if (kind != Engine::Postgres)
        return {};
    const QSqlDatabase db = connection();
    return [host = db.hostName(), port = db.port(), name = db.databaseName(), user = db.userName(),
               password = db.password()] { return openPostgres(host, port, name, user, password); };
}

QVariant Database::bindable(const QVariant& value)
{
    if (value.typeId() == QMetaType::QString)
        return trimmedRight(value.toString());
    return value;
}

QString Database::batchValue(const std::vector<QStringList>& rows)
{
    QString json;
    json.reserve(static_cast<qsizetype>(rows.size()) * 128);
    json += QLatin1Char('[');
    for (const QStringList& row : rows) {
        if (json.size() > 1)
            json += QLatin1Char(',');
        json += QLatin1Char('[');
        for (qsizetype i = 0; i < row.size(); ++i) {
            if (i > 0)
                json += QLatin1Char(',');
            const QString text = trimmedRight(row[i]);
            if (text.isNull()) {
                json += QLatin1String("null");
                continue;
            }
            json += QLatin1Char('"');
            for (const QChar c : text) {
                if (c == QLatin1Char('"') || c == QLatin1Char('\\'))
                    json += QLatin1Char('\\');
                if (c.unicode() < 0x20)
                    json += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
                else
                    json += c;
            }
            json += QLatin1Char('"');
        }
        json += QLatin1Char(']');
    }
    json += QLatin1Char(']');
    return json;
}

QString Database::batchRows(const QString& name) const
{
    return kind == Engine::Postgres ? QStringLiteral("json_array_elements(CAST(? AS json)) AS %1(value)").arg(name)
                                    : QStringLiteral("json_each(?) AS %1").arg(name);
}

QString Database::batchColumn(const QString& name, int n)
{
    return QStringLiteral("(%1.value ->> %2)").arg(name).arg(n);
}

QString Database::text(const QVariant& value)
{
    return trimmedRight(value.toString());
}

QSqlQuery Database::query(const QString& sql, const QVariantList& values, bool forwardOnly)
{
    QSqlQuery q(connection());
    q.setForwardOnly(forwardOnly);
    // Statements without values (schema changes among them) run as they are: PostgreSQL cannot
    // prepare DDL.
    if (values.isEmpty()) {
        if (!q.exec(sql))
            throw DatabaseError(errorText(q.lastError()));
        return q;
    }
    if (!q.prepare(sql))
        throw DatabaseError(errorText(q.lastError()));
    for (const QVariant& value : values)
        q.addBindValue(bindable(value));
    if (!q.exec())
        throw DatabaseError(errorText(q.lastError()));
    return q;
}

template <typename Use> auto Database::withPrepared(const QString& sql, const QVariantList& values, Use use)
{
    std::unique_ptr<Prepared>& cached = prepared[sql];
    std::unique_ptr<Prepared> ownCopy;
    Prepared* statement = cached.get();
    if (!statement || statement->busy) {
        ownCopy = std::make_unique<Prepared>(Prepared{QSqlQuery(connection()), false});
        statement = ownCopy.get();
        statement->query.setForwardOnly(true);
        if (!statement->query.prepare(sql))
            throw DatabaseError(errorText(statement->query.lastError()));
    }
    QSqlQuery& q = statement->query;
    for (int i = 0; i < values.size(); ++i)
        q.bindValue(i, bindable(values[i]));
    if (!q.exec()) {
        const QString error = errorText(q.lastError());
        if (!ownCopy)
            prepared.erase(sql); // prepared again next time, as the schema may have changed
        throw DatabaseError(error);
    }
    statement->busy = true;
    struct Release {
        Prepared* statement;
        ~Release()
        {
            statement->query.finish();
            statement->busy = false;
        }
    } release{statement};
    auto result = use(q);
    if (ownCopy && !cached)
        cached = std::move(ownCopy); // kept for the next call
    return result;
}

int Database::execute(const QString& sql, const QVariantList& values)
{
    if (values.isEmpty())
        return query(sql).numRowsAffected();
    return withPrepared(sql, values, [](QSqlQuery& q) { return q.numRowsAffected(); });
}

QVariant Database::scalar(const QString& sql, const QVariantList& values)
{
    if (values.isEmpty()) {
        QSqlQuery q = query(sql);
        return q.next() ? q.value(0) : QVariant();
    }
    return withPrepared(sql, values, [](QSqlQuery& q) { return q.next() ? q.value(0) : QVariant(); });
}

void Database::forEachRow(
    const QString& sql, const QVariantList& values, const std::function<void(const QSqlQuery& row)>& row)
{
    withPrepared(sql, values, [&](QSqlQuery& q) {
        while (q.next())
            row(q);
        return 0;
    });
}

// A statement without values, prepared once where the engine can prepare it (PostgreSQL cannot
// prepare savepoint commands).
void Database::control(const QString& sql)
{
    if (kind == Engine::Postgres)
        query(sql);
    else
        withPrepared(sql, {}, [](QSqlQuery&) { return 0; });
}

void Database::begin()
{
    if (transactionDepth > 0) {
        control(QStringLiteral("SAVEPOINT varnel_%1").arg(transactionDepth));
    } else {
        QSqlDatabase db = connection();
        if (!db.transaction())
            throw DatabaseError(errorText(db.lastError()));
    }
    ++transactionDepth;
}

void Database::commit()
{
    if (transactionDepth <= 0)
        throw DatabaseError(QStringLiteral("keine offene Transaktion"));
    --transactionDepth;
    if (transactionDepth > 0) {
        control(QStringLiteral("RELEASE SAVEPOINT varnel_%1").arg(transactionDepth));
        return;
    }
    QSqlDatabase db = connection();
    if (!db.commit())
        throw DatabaseError(errorText(db.lastError()));
}

void Database::rollback()
{
    if (transactionDepth <= 1) {
        transactionDepth = 0;
        connection().rollback();
        return;
    }
    --transactionDepth;
    // Back to where the savepoint began; the outer transaction goes on.
    try {
        control(QStringLiteral("ROLLBACK TO SAVEPOINT varnel_%1").arg(transactionDepth));
        control(QStringLiteral("RELEASE SAVEPOINT varnel_%1").arg(transactionDepth));
    } catch (const DatabaseError&) {
        // The outer transaction's own end reports what is wrong with the connection.
    }
}

int Database::schemaVersion()
{
    return scalar(QStringLiteral("SELECT MAX(SCV_VERSION) FROM %1").arg(QLatin1String(Schema::VersionTable))).toInt();
}

// A database without tables gets the whole schema; one with the version table is upgraded to the
// current version; anything else is not ours and is left alone.
void Database::prepareSchema()
{
    const QStringList existing = connection().tables();
    const bool hasVersion = existing.contains(QLatin1String(Schema::VersionTable), Qt::CaseInsensitive);
    if (!hasVersion && !existing.isEmpty())
        throw DatabaseError(QStringLiteral("die Datenbank enthält fremde Tabellen und keine Versionstabelle"));

    Transaction transaction(*this);
    int version = 0;
    if (!hasVersion) {
        for (const QString& statement : Schema::createStatements(kind))
            execute(statement);
        version = Schema::CurrentVersion;
    } else {
        version = schemaVersion();
        if (version > Schema::CurrentVersion)
            throw DatabaseError(QStringLiteral("die Datenbank hat Version %1, dieses Programm kennt nur bis %2")
                                    .arg(version)
                                    .arg(Schema::CurrentVersion));
        if (version == Schema::CurrentVersion)
            return; // the transaction rolls back: nothing was changed
        for (; version < Schema::CurrentVersion; ++version)
            for (const QString& statement : Schema::upgradeStatements(kind, version))
                execute(statement);
    }
    execute(QStringLiteral("INSERT INTO %1 (SCV_VERSION, SCV_CHANGESTAMP) VALUES (?, ?)")
                .arg(QLatin1String(Schema::VersionTable)),
        {version, currentStamp()});
    transaction.commit();
}

} // namespace varnel::master::db
