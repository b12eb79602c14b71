#include "client/core/PcWarningsReporter.h"

#include "client/core/ClientLogging.h"

#include <vector>

namespace varnel::client {

PcWarningsReporter::PcWarningsReporter(std::function<std::string()> clientIdent,
    std::function<bool(const std::string& line)> send, QObject* parent)
    : QObject(parent)
    , clientIdent_(std::move(clientIdent))
    , send_(std::move(send))
{
}

void PcWarningsReporter::set(PcWarning warning, bool on)
{
    const bool changed = on ? warnings_.insert(warning).second : warnings_.erase(warning) > 0;
    if (changed)
        report();
}

void PcWarningsReporter::signedIn()
{
    report();
}

void PcWarningsReporter::report()
{
    const std::vector<PcWarning> warnings(warnings_.begin(), warnings_.end());
    // Without a connection the set waits for the next sign-in.
    if (!send_(PcWarningsLine::write(clientIdent_(), warnings)))
        qCDebug(clientLog) << "PC warnings not reported, no connection to the master";
}

} // namespace varnel::client
