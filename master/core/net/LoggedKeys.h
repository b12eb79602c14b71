#pragma once
// What the log has already said about a peer, so a PC that repeats itself (a refused sign-in
// tried every few seconds, a flood of connections opened and closed) fills the console's error
// output with one line, not one per attempt. Keys are forgotten all at once when the set is full,
// so a flood of new keys cannot grow it for ever; with a period they are forgotten also when it is
// over, so a peer that keeps at it is told again once per period. Main thread only.
#include <QElapsedTimer>
#include <QSet>
#include <QString>

#include <chrono>

namespace varnel::master::net {

class LoggedKeys {
public:
    static constexpr qsizetype DefaultCapacity = 4096;

    // Without a period a key is logged once until the set is full.
    explicit LoggedKeys(std::chrono::milliseconds period = std::chrono::milliseconds::zero(),
        qsizetype capacity = DefaultCapacity);

    // True the first time `key` comes (within the period): the line is written and the key kept.
    bool first(const QString& key);
    bool contains(const QString& key) const { return keys.contains(key); }

private:
    QSet<QString> keys;
    QElapsedTimer age; // since the set was last emptied
    std::chrono::milliseconds period;
    qsizetype capacity;
};

} // namespace varnel::master::net
