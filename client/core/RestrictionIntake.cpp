#include "client/core/RestrictionIntake.h"

#include "client/core/TMainObject.h"
#include "client/core/TreeManager.h"
#include "client/core/WorkQueue.h"
#include "common/AtomicFile.h"
#include "common/TreeListStream.h"

namespace varnel::client {

RestrictionIntake::RestrictionIntake(TMainObject& settings, TreeManager& documents, WorkQueue& queue,
                                     const ClientHooks& hooks, std::function<void(const QString&)> log)
    : settings_(settings)
    , documents_(documents)
    , queue_(queue)
    , hooks_(hooks)
    , log_(std::move(log))
{
}

bool RestrictionIntake::receive(const std::string& block)
{
    TreeList profile;
    try {
        profile = TreeListStream::parse(block);
    } catch (const std::exception& error) {
        log_(QStringLiteral("RESTRICTION REFUSED - ") + QString::fromStdString(error.what()));
        return false;
    }
    try {
        writeFileAtomically(settings_.dataFile(RestrictionFileName).toStdString(), block);
    } catch (const std::exception& error) {
        // The profile is still applied; only the copy for later outages is missing.
        log_(QStringLiteral("RESTRICTION NOT SAVED - ") + QString::fromStdString(error.what()));
    }
    queue_.post([this, profile = std::move(profile)]() mutable {
        documents_.RestrictTree = std::move(profile);
        hooks_.applyProfile(ProfileSource::RestrictionPort, settings_.ISDEBUG);
    });
    return true;
}

} // namespace varnel::client
