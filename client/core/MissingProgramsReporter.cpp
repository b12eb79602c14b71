#include "client/core/MissingProgramsReporter.h"

#include "client/core/ClientLogging.h"
#include "client/core/ReplacementStartMenu.h"
#include "common/MissingProgramsLine.h"

namespace varnel::client {

MissingProgramsReporter::MissingProgramsReporter(const ReplacementStartMenu& menu,
    std::function<std::string()> clientIdent, std::function<bool(const std::string& line)> send, QObject* parent)
    : QObject(parent)
    , menu_(menu)
    , clientIdent_(std::move(clientIdent))
    , send_(std::move(send))
{
    connect(&menu_, &ReplacementStartMenu::menuChanged, this, &MissingProgramsReporter::report);
}

void MissingProgramsReporter::signedIn()
{
    if (menu_.isOn())
        report();
}

void MissingProgramsReporter::report()
{
    static const std::vector<std::string> nothingMissing;
    const std::string line
        = MissingProgramsLine::write(clientIdent_(), menu_.isOn() ? menu_.missingPrograms() : nothingMissing);
    // Without a connection the report waits for the next sign-in.
    if (!send_(line))
        qCDebug(clientLog) << "start menu: missing programs not reported, no connection to the master";
}

} // namespace varnel::client
