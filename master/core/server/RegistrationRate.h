#pragma once
// Bounds how fast one address registers new pupil PCs: a few at once (a PC set up anew, a
// mistyped name), then one every few minutes. A flood of made-up idents from one address fills
// neither the registered clients nor the lists that show them. Only the registration of an ident
// the console does not know counts. Main thread only.
#include <QHash>
#include <QString>

#include <chrono>

namespace varnel::master {

class RegistrationRate {
public:
    using Clock = std::chrono::steady_clock;

    struct Rules {
        int burst = 5;                    // new registrations an address may make at once
        std::chrono::seconds perNew{120}; // after that, one more each time this has passed
    };

    RegistrationRate() : RegistrationRate(Rules{}) {}
    explicit RegistrationRate(Rules registrationRules) : rules(registrationRules) {}

    // True, and counted, when the address may register one more new PC now.
    bool allow(const QString& address, Clock::time_point now);

private:
    // What an address has of its burst at `at`, as a count in steps of perNew.
    struct Allowance {
        double left = 0;
        Clock::time_point at;
    };
    double leftAt(const Allowance& allowance, Clock::time_point now) const;
    void forgetFull(Clock::time_point now);

    Rules rules;
    QHash<QString, Allowance> allowances; // only addresses that have used some of their burst
};

} // namespace varnel::master
