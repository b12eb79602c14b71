#pragma once
// Tests only: logind as far as the session service asks it, on a private bus that stands in for
// the system bus: ListSessions, GetSeat, the sessions' properties, the seat's ActiveSession,
// Session.Activate, Manager.TerminateSession (the session goes at once), and the signals
// SessionNew, SessionRemoved and the seat's PropertiesChanged.
#include "session-service/LogindSeat.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>

#include <algorithm>

namespace varnel::session::test {

class FakeLogind : public QDBusVirtualObject {
public:
    static inline const QString Service = QStringLiteral("org.freedesktop.login1");
    static inline const QString ManagerPath = QStringLiteral("/org/freedesktop/login1");
    static inline const QString ManagerInterface = QStringLiteral("org.freedesktop.login1.Manager");
    static inline const QString SeatPath = QStringLiteral("/org/freedesktop/login1/seat/seat0");

    struct Session {
        QString id;
        uint uid;
        QString user;
        QString sessionClass;
        QString display;
        uint leader;
    };

    explicit FakeLogind(QDBusConnection bus) : bus_(std::move(bus)) {}

    // Registers the fake on its bus under logind's name.
    bool registerOnBus()
    {
        return bus_.registerVirtualObject(ManagerPath, this, QDBusConnection::SubPath) && bus_.registerService(Service);
    }

    static QString pathOf(const QString& id) { return ManagerPath + QStringLiteral("/session/_") + id; }

    void appear(const Session& session)
    {
        sessions_.append(session);
        bus_.send(QDBusMessage::createSignal(ManagerPath, ManagerInterface, QStringLiteral("SessionNew"))
                  << session.id << QVariant::fromValue(QDBusObjectPath(pathOf(session.id))));
    }
    void addQuietly(const Session& session) { sessions_.append(session); }
    // Every session ends (what a test left behind), and the seat has none active.
    void vanishAll()
    {
        while (!sessions_.isEmpty())
            vanish(sessions_.first().id);
        active_.clear();
    }
    void vanish(const QString& id)
    {
        sessions_.erase(std::remove_if(sessions_.begin(), sessions_.end(), [&](const Session& s) { return s.id == id; }),
                        sessions_.end());
        if (active_ == id)
            active_.clear();
        bus_.send(QDBusMessage::createSignal(ManagerPath, ManagerInterface, QStringLiteral("SessionRemoved"))
                  << id << QVariant::fromValue(QDBusObjectPath(pathOf(id))));
    }
    // The seat switches to session `id` (as logind does when the display manager activates it).
    void activate(const QString& id)
    {
        active_ = id;
        QDBusMessage changed = QDBusMessage::createSignal(SeatPath, QStringLiteral("org.freedesktop.DBus.Properties"),
                                                          QStringLiteral("PropertiesChanged"));
        changed << QStringLiteral("org.freedesktop.login1.Seat") << QVariantMap{}
                << QStringList{QStringLiteral("ActiveSession")};
        bus_.send(changed);
    }

    // The seat's active session ("" for none, or before any was made active).
    QString active() const { return active_; }
    // The sessions that Session.Activate was called for, in order.
    QStringList activations() const { return activations_; }
    // The sessions that TerminateSession ended, in order.
    QStringList terminations() const { return terminations_; }

    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override
    {
        if (message.member() == QLatin1String("Activate")) {
            const auto known = std::find_if(sessions_.begin(), sessions_.end(),
                                            [&](const Session& s) { return pathOf(s.id) == message.path(); });
            if (known == sessions_.end()) {
                connection.send(message.createErrorReply(QStringLiteral("org.freedesktop.login1.NoSuchSession"),
                                                         QStringLiteral("no session at ") + message.path()));
                return true;
            }
            activations_.append(known->id);
            connection.send(message.createReply());
            activate(known->id);
            return true;
        }
        if (message.path() == ManagerPath && message.member() == QLatin1String("TerminateSession")) {
            const QString id = message.arguments().value(0).toString();
            if (std::none_of(sessions_.begin(), sessions_.end(), [&](const Session& s) { return s.id == id; })) {
                connection.send(message.createErrorReply(QStringLiteral("org.freedesktop.login1.NoSuchSession"),
                                                         QStringLiteral("no session ") + id));
                return true;
            }
            terminations_.append(id);
            connection.send(message.createReply());
            vanish(id);
            return true;
        }
        if (message.path() == ManagerPath && message.member() == QLatin1String("ListSessions")) {
            QList<LogindSessionEntry> entries;
            for (const Session& s : sessions_)
                entries.append({s.id, s.uid, s.user, QStringLiteral("seat0"), QDBusObjectPath(pathOf(s.id))});
            connection.send(message.createReply(QVariant::fromValue(entries)));
            return true;
        }
        if (message.path() == ManagerPath && message.member() == QLatin1String("GetSeat")) {
            if (message.arguments().value(0).toString() != QLatin1String("seat0"))
                connection.send(message.createErrorReply(QStringLiteral("org.freedesktop.login1.NoSuchSeat"),
                                                         QStringLiteral("no such seat")));
            else
                connection.send(message.createReply(QVariant::fromValue(QDBusObjectPath(SeatPath))));
            return true;
        }
        if (message.path() == SeatPath && message.member() == QLatin1String("Get")) {
            connection.send(message.createReply(QVariant::fromValue(QDBusVariant(QVariant::fromValue(
                pair(active_, QDBusObjectPath(active_.isEmpty() ? QStringLiteral("/") : pathOf(active_))))))));
            return true;
        }
        if (message.member() != QLatin1String("GetAll"))
            return false;
        for (const Session& s : sessions_) {
            if (pathOf(s.id) != message.path())
                continue;
            const QVariantMap properties{
                {QStringLiteral("Id"), s.id},
                {QStringLiteral("Name"), s.user},
                {QStringLiteral("User"), QVariant::fromValue(pair(s.uid, QDBusObjectPath(ManagerPath + QStringLiteral("/user/_%1").arg(s.uid))))},
                {QStringLiteral("Seat"), QVariant::fromValue(pair(QStringLiteral("seat0"), QDBusObjectPath(SeatPath)))},
                {QStringLiteral("Display"), s.display},
                {QStringLiteral("Type"), QStringLiteral("x11")},
                {QStringLiteral("Class"), s.sessionClass},
                {QStringLiteral("State"), active_.isEmpty() || active_ == s.id ? QStringLiteral("active") : QStringLiteral("online")},
                {QStringLiteral("Remote"), false},
                {QStringLiteral("Leader"), s.leader},
            };
            connection.send(message.createReply(QVariant::fromValue(properties)));
            return true;
        }
        connection.send(message.createErrorReply(QStringLiteral("org.freedesktop.login1.NoSuchSession"),
                                                 QStringLiteral("no session at ") + message.path()));
        return true;
    }
    QString introspect(const QString&) const override { return {}; }

private:
    // A struct of a value and an object path, as logind's (uo) and (so) properties.
    template <typename First>
    static QDBusArgument pair(const First& first, const QDBusObjectPath& path)
    {
        QDBusArgument argument;
        argument.beginStructure();
        argument << first << path;
        argument.endStructure();
        return argument;
    }

    QDBusConnection bus_;
    QList<Session> sessions_;
    QStringList activations_;
    QStringList terminations_;
    QString active_; // empty: every session counts as active, as the sole session of a seat is
};

} // namespace varnel::session::test
