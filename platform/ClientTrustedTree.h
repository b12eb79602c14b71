#pragma once
// The pupil PC's folders of programs and settings (the launcher's and the agent's): their user's
// only, except the files whose owner and mode decide whether the PC trusts them.
#include <filesystem>

namespace varnel {

// keepTreeToOwner for a folder of the pupil PC's programs: the files whose owner and mode decide
// whether the PC trusts them (ClientFiles::TrustAnchors) stay as the administrator put them, so
// one that others could write is refused at every start until he puts it again.
bool keepClientTreeToOwner(const std::filesystem::path& folder);

} // namespace varnel
