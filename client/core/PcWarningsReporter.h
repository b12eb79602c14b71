#pragma once
// Tells the master what this PC could not do, with a `PcWarnings` line on the agent's connection
// to the master (common/PcWarningsLine.h): the whole set whenever a warning comes or goes, and
// again after each sign-in, since the master forgets a PC's warnings when the PC signs out (and a
// change while no connection was up reaches it then). Main thread only.
#include "common/PcWarningsLine.h"

#include <QObject>

#include <functional>
#include <set>
#include <string>

namespace varnel::client {

class PcWarningsReporter : public QObject {
    Q_OBJECT
public:
    // `clientIdent` gives the agent's ClientGUID; `send` writes a line (CR LF included) to the
    // master and is false when there is no connection.
    PcWarningsReporter(std::function<std::string()> clientIdent, std::function<bool(const std::string& line)> send,
                       QObject* parent = nullptr);

    // The warning holds (`on`) or no longer does; the master hears of a change at once.
    void set(PcWarning warning, bool on);
    bool isSet(PcWarning warning) const { return warnings_.count(warning) > 0; }

    // The agent has signed in: the set is reported again, also when it is empty.
    void signedIn();

private:
    void report();

    std::function<std::string()> clientIdent_;
    std::function<bool(const std::string& line)> send_;
    std::set<PcWarning> warnings_;
};

} // namespace varnel::client
