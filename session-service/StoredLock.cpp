#include "session-service/StoredLock.h"

#include "common/ClientIni.h"
#include "common/RestrictionProfile.h"
#include "common/TreeListStream.h"
#include "platform/GuardedFile.h"

#include <unistd.h>

namespace varnel::session {

namespace {

// A profile is a few rows with a few hundred programs at most.
constexpr std::size_t MaxProfileBytes = 4 << 20;
constexpr TreeListStream::Limits ProfileLimits{.maxRows = 100'000, .maxValuesPerRow = 64, .maxValues = 200'000, .maxDepth = 8};
constexpr const char* ProfileFileName = "restrict.dat";

} // namespace

bool storedProfileLocksThePc(const std::filesystem::path& agentHome)
{
    const ClientIni settings = ClientIni::load(agentHome / ClientIni::FileName);
    GuardedRead how;
    how.cap = MaxProfileBytes;
    how.owner = ::geteuid(); // written by the agent, which runs as this service's user
    const GuardedBytes bytes = readGuardedFile(settings.dataFolder(agentHome) + ProfileFileName, how);
    if (!bytes)
        return false; // no profile received yet, or none that the agent could have applied
    try {
        const TreeList tree = TreeListStream::parse(*bytes.bytes, ProfileLimits);
        const RestrictionProfile profile(tree);
        if (profile.isStartProfile())
            return false;
        const RestrictionFlags flags = profile.flags();
        return flags.isSet(Restriction::Screen) || flags.isSet(Restriction::Keyboard);
    } catch (const std::exception&) {
        return false;
    }
}

} // namespace varnel::session
