#include "session-service/LogindSeat.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QTimer>

namespace varnel::session {

namespace {

const QString Service = QStringLiteral("org.freedesktop.login1");
const QString ManagerPath = QStringLiteral("/org/freedesktop/login1");
const QString ManagerInterface = QStringLiteral("org.freedesktop.login1.Manager");
const QString SessionInterface = QStringLiteral("org.freedesktop.login1.Session");
const QString SeatInterface = QStringLiteral("org.freedesktop.login1.Seat");
const QString PropertiesInterface = QStringLiteral("org.freedesktop.DBus.Properties");
constexpr int AnswerTimeoutMs = 2000;

// The first field of a struct property with an object behind it, such as User (uo) or Seat (so).
template <typename First>
First firstField(const QVariant& value)
{
    First first{};
    if (value.canConvert<QDBusArgument>()) {
        const QDBusArgument argument = value.value<QDBusArgument>();
        QDBusObjectPath object;
        argument.beginStructure();
        argument >> first >> object;
        argument.endStructure();
    }
    return first;
}

} // namespace

QDBusArgument& operator<<(QDBusArgument& argument, const LogindSessionEntry& entry)
{
    argument.beginStructure();
    argument << entry.id << entry.uid << entry.userName << entry.seat << entry.path;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, LogindSessionEntry& entry)
{
    argument.beginStructure();
    argument >> entry.id >> entry.uid >> entry.userName >> entry.seat >> entry.path;
    argument.endStructure();
    return argument;
}

void LogindSeat::registerTypes()
{
    // Known by name before a signal is connected to a slot that takes it.
    qRegisterMetaType<QDBusObjectPath>();
    qDBusRegisterMetaType<LogindSessionEntry>();
    qDBusRegisterMetaType<QList<LogindSessionEntry>>();
}

LogindSeat::LogindSeat(QString seat, QObject* parent) : QObject(parent), seat_(std::move(seat))
{
    registerTypes();
}

bool LogindSeat::start(QString& error)
{
    QDBusConnection bus = QDBusConnection::systemBus();
    if (!bus.isConnected()) {
        error = QStringLiteral("there is no system bus (D-Bus): ") + bus.lastError().message();
        return false;
    }
    const QDBusMessage answer = bus.call(
        QDBusMessage::createMethodCall(Service, ManagerPath, ManagerInterface, QStringLiteral("ListSessions")),
        QDBus::Block, AnswerTimeoutMs);
    if (answer.type() != QDBusMessage::ReplyMessage || answer.arguments().isEmpty()) {
        error = QStringLiteral("systemd-logind does not answer on the system bus: ") + answer.errorMessage();
        return false;
    }
    // Any program on the bus may send signals of these names: each is only a cue to ask logind
    // itself, so none is matched on its sender.
    if (!bus.connect(QString(), ManagerPath, ManagerInterface, QStringLiteral("SessionNew"), this,
                     SLOT(SessionNew(QString,QDBusObjectPath)))
        || !bus.connect(QString(), ManagerPath, ManagerInterface, QStringLiteral("SessionRemoved"), this,
                        SLOT(SessionRemoved(QString,QDBusObjectPath)))) {
        error = QStringLiteral("cannot listen to logind's signals: ") + bus.lastError().message();
        return false;
    }
    if (!watchSeat(error))
        return false;
    QList<LogindSessionEntry> entries;
    answer.arguments().first().value<QDBusArgument>() >> entries;
    for (const LogindSessionEntry& entry : entries) {
        const QString path = entry.path.path();
        QTimer::singleShot(0, this, [this, id = entry.id, path] { SessionNew(id, QDBusObjectPath(path)); });
    }
    return true;
}

bool LogindSeat::watchSeat(QString& error)
{
    QDBusConnection bus = QDBusConnection::systemBus();
    QDBusMessage call = QDBusMessage::createMethodCall(Service, ManagerPath, ManagerInterface, QStringLiteral("GetSeat"));
    call << seat_;
    const QDBusMessage answer = bus.call(call, QDBus::Block, AnswerTimeoutMs);
    if (answer.type() != QDBusMessage::ReplyMessage || answer.arguments().isEmpty()) {
        error = QStringLiteral("logind knows no seat %1: %2").arg(seat_, answer.errorMessage());
        return false;
    }
    seatPath_ = answer.arguments().first().value<QDBusObjectPath>().path();
    // Only a cue, like the session signals: the active session is asked from logind.
    if (!bus.connect(QString(), seatPath_, PropertiesInterface, QStringLiteral("PropertiesChanged"), this,
                     SLOT(seatPropertiesChanged()))) {
        error = QStringLiteral("cannot listen to the seat's changes: ") + bus.lastError().message();
        return false;
    }
    return true;
}

void LogindSeat::seatPropertiesChanged()
{
    QDBusMessage call = QDBusMessage::createMethodCall(Service, seatPath_, PropertiesInterface, QStringLiteral("Get"));
    call << SeatInterface << QStringLiteral("ActiveSession");
    const QDBusMessage answer = QDBusConnection::systemBus().call(call, QDBus::Block, AnswerTimeoutMs);
    if (answer.type() != QDBusMessage::ReplyMessage || answer.arguments().isEmpty())
        return;
    // ActiveSession is (so): the session's id and its object.
    QVariant value = answer.arguments().first();
    if (value.canConvert<QDBusVariant>())
        value = value.value<QDBusVariant>().variant();
    if (!value.canConvert<QDBusArgument>())
        return;
    QString id;
    QDBusObjectPath path;
    const QDBusArgument argument = value.value<QDBusArgument>();
    argument.beginStructure();
    argument >> id >> path;
    argument.endStructure();
    const std::optional<SeatSession> found = id.isEmpty() ? std::nullopt : session(path.path());
    if (found && found->id == id && found->isServedOn(seat_))
        emit sessionActivated(*found);
    else
        emit otherSessionActivated(id);
}

void LogindSeat::activate(const SeatSession& target)
{
    const QDBusMessage call =
        QDBusMessage::createMethodCall(Service, target.objectPath, SessionInterface, QStringLiteral("Activate"));
    auto* watcher = new QDBusPendingCallWatcher(QDBusConnection::systemBus().asyncCall(call, AnswerTimeoutMs), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, id = target.id](QDBusPendingCallWatcher* done) {
        if (done->isError())
            emit failed(QStringLiteral("logind did not activate session %1: %2").arg(id, done->error().message()));
        done->deleteLater();
    });
}

void LogindSeat::terminate(const SeatSession& target, std::function<void(bool ended)> done)
{
    QDBusMessage call = QDBusMessage::createMethodCall(Service, ManagerPath, ManagerInterface, QStringLiteral("TerminateSession"));
    call << target.id;
    auto* watcher = new QDBusPendingCallWatcher(QDBusConnection::systemBus().asyncCall(call, AnswerTimeoutMs), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, id = target.id, done = std::move(done)](QDBusPendingCallWatcher* answered) {
                const bool ended = !answered->isError();
                if (!ended)
                    emit failed(QStringLiteral("logind did not end session %1: %2").arg(id, answered->error().message()));
                answered->deleteLater();
                done(ended);
            });
}

std::optional<SeatSession> LogindSeat::session(const QString& objectPath) const
{
    QDBusMessage call = QDBusMessage::createMethodCall(Service, objectPath, QStringLiteral("org.freedesktop.DBus.Properties"),
                                                       QStringLiteral("GetAll"));
    call << SessionInterface;
    const QDBusMessage answer = QDBusConnection::systemBus().call(call, QDBus::Block, AnswerTimeoutMs);
    if (answer.type() != QDBusMessage::ReplyMessage || answer.arguments().isEmpty())
        return std::nullopt;
    QVariantMap properties;
    answer.arguments().first().value<QDBusArgument>() >> properties;
    SeatSession session;
    session.objectPath = objectPath;
    session.id = properties.value(QStringLiteral("Id")).toString();
    session.userName = properties.value(QStringLiteral("Name")).toString();
    session.uid = firstField<uint>(properties.value(QStringLiteral("User")));
    session.seat = firstField<QString>(properties.value(QStringLiteral("Seat")));
    session.display = properties.value(QStringLiteral("Display")).toString();
    session.type = properties.value(QStringLiteral("Type")).toString();
    session.sessionClass = properties.value(QStringLiteral("Class")).toString();
    session.state = properties.value(QStringLiteral("State")).toString();
    session.remote = properties.value(QStringLiteral("Remote")).toBool();
    session.leader = properties.value(QStringLiteral("Leader")).toUInt();
    return session;
}

void LogindSeat::SessionNew(const QString&, const QDBusObjectPath& path)
{
    const std::optional<SeatSession> found = session(path.path());
    if (found && found->isServedOn(seat_))
        emit sessionStarted(*found);
}

void LogindSeat::SessionRemoved(const QString& id, const QDBusObjectPath& path)
{
    // Ended only when logind says so: a session it still knows, and that is not closing, goes on.
    const std::optional<SeatSession> found = session(path.path());
    if (found && found->id == id && found->state != QLatin1String("closing"))
        return;
    emit sessionEnded(id);
}

} // namespace varnel::session
