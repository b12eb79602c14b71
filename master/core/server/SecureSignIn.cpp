#include "master/core/server/SecureSignIn.h"

#include "master/core/Logging.h"

#include <QMetaObject>
#include <QTimer>

#include <exception>

namespace varnel::master {

SecureSignIn::SecureSignIn(AccountLookup accountLookup, SignInThrottle::Rules rules, QObject* parent)
    : QObject(parent), lookup(std::move(accountLookup)), throttle(rules)
{
    pool.setMaxThreadCount(PoolThreads);
}

SecureSignIn::~SecureSignIn()
{
    pool.clear();
    pool.waitForDone();
}

void SecureSignIn::check(const QString& address, const QString& loginName, const QString& password, Answer answer)
{
    const auto now = SignInThrottle::Clock::now();
    const SignInThrottle::Decision decision = throttle.decide(address, now);
    if (decision.refused || waitingPerAddress.value(address) >= MaxWaitingPerAddress) {
        answer(false);
        return;
    }
    std::vector<db::TUsers::StoredPassword> accounts;
    try {
        accounts = lookup(loginName);
    } catch (const std::exception& error) {
        qCWarning(masterLog) << "SECURE: accounts not read:" << error.what();
        answer(false);
        return;
    }
    ++waitingPerAddress[address];
    const auto due = now + decision.delay;
    pool.start([this, address, password, accounts = std::move(accounts), due, answer = std::move(answer)] {
        const bool signedIn = !db::TUsers::MatchingAccount(password, accounts).isEmpty();
        // Queued to this object: dropped when it is gone by the time the main thread gets there.
        QMetaObject::invokeMethod(
            this, [=, this] { finish(address, signedIn, due, answer); }, Qt::QueuedConnection);
    });
}

void SecureSignIn::finish(
    const QString& address, bool signedIn, SignInThrottle::Clock::time_point due, const Answer& answer)
{
    if (--waitingPerAddress[address] <= 0)
        waitingPerAddress.remove(address);
    if (signedIn)
        throttle.succeeded(address);
    else if (throttle.failed(address, SignInThrottle::Clock::now()))
        qCWarning(masterLog) << "SECURE: too many failed sign-ins from" << address << "- refused for a while";
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(due - SignInThrottle::Clock::now()).count();
    if (left <= 0) {
        answer(signedIn);
        return;
    }
    QTimer::singleShot(std::chrono::milliseconds(left), this, [answer, signedIn] { answer(signedIn); });
}

} // namespace varnel::master
