#pragma once
// Whether only root could change what a path names: nobody else may write the file, nor rename or
// replace it or any folder on the way to it (as the owner of a folder, or as one who may write in
// it; in a sticky folder only the owner of an entry moves it). Links on the way are followed, and
// the way to each link's target counts too. The agent runs for a pupil only such entries: what
// any pupil (or another account) could change is never run as if the system had written it.
// Plain file-status calls, any thread.
#include <filesystem>

namespace varnel {

// False also when that cannot be told: a part of the path is missing or cannot be examined, the
// path is relative, or links are nested too deep.
bool onlyRootMayChange(const std::filesystem::path& path);

} // namespace varnel
