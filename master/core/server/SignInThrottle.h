#pragma once
// Slows down guessing of teacher passwords from one address: the first few failed sign-ins are
// answered at once, each further one a growing delay later, and after too many the address is
// refused for a while without any password being checked. A success, or a quiet spell, forgets
// the address's failures.
#include <QHash>
#include <QString>

#include <chrono>

namespace varnel::master {

class SignInThrottle {
public:
    using Clock = std::chrono::steady_clock;
    using Milliseconds = std::chrono::milliseconds;

    struct Rules {
        int failuresWithoutDelay = 3;
        Milliseconds firstDelay{250}; // doubles with every further failure
        Milliseconds longestDelay{4000};
        int failuresBeforeRefusal = 10;
        std::chrono::seconds refusal{300};
        std::chrono::seconds forgetAfter{900}; // failures older than this no longer count
    };

    // What to do with a new sign-in from an address.
    struct Decision {
        bool refused = false;  // answer "no" without checking
        Milliseconds delay{0}; // otherwise answer no earlier than this after the request
    };

    SignInThrottle() : SignInThrottle(Rules{}) {}
    explicit SignInThrottle(Rules throttleRules) : rules(throttleRules) {}

    Decision decide(const QString& address, Clock::time_point now);
    // Records a failed sign-in; true when it starts a refusal (which is worth one log line).
    bool failed(const QString& address, Clock::time_point now);
    void succeeded(const QString& address) { failures.remove(address); }

private:
    struct Failures {
        int count = 0;
        Clock::time_point last;
        Clock::time_point refusedUntil;
    };
    void forgetOld(Clock::time_point now);

    Rules rules;
    QHash<QString, Failures> failures;
};

} // namespace varnel::master
