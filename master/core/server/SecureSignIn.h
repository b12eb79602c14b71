#pragma once
// The teacher sign-in that a pupil PC asks for with SECURE: the stored hashes are read on the main
// thread, the costly hashing runs on a small pool of threads, and the answer comes back to the
// main thread. So no stream of SECURE lines can hold up the console. Each address may have only a
// few checks waiting (further ones are refused at once), and its repeated failures are slowed down
// by a SignInThrottle; the refusal of an address is logged once.
#include "master/core/db/TUsers.h"
#include "master/core/server/SignInThrottle.h"

#include <QHash>
#include <QObject>
#include <QThreadPool>

#include <functional>
#include <vector>

namespace varnel::master {

class SecureSignIn : public QObject {
    Q_OBJECT
public:
    static constexpr int PoolThreads = 2;
    static constexpr int MaxWaitingPerAddress = 4;

    // Reads the accounts of a login name; main thread; may throw (a failed read answers "no").
    using AccountLookup = std::function<std::vector<db::TUsers::StoredPassword>(const QString& loginName)>;
    // Receives the outcome, on the main thread, exactly once per check (not after destruction).
    using Answer = std::function<void(bool signedIn)>;

    explicit SecureSignIn(AccountLookup lookup, SignInThrottle::Rules rules = {}, QObject* parent = nullptr);
    // Drops the checks not yet started and waits for the running ones.
    ~SecureSignIn() override;

    void check(const QString& address, const QString& loginName, const QString& password, Answer answer);

private:
    void finish(const QString& address, bool signedIn, SignInThrottle::Clock::time_point due, const Answer& answer);

    AccountLookup lookup;
    SignInThrottle throttle;
    QHash<QString, int> waitingPerAddress;
    QThreadPool pool;
};

} // namespace varnel::master
