#include "platform/ClientTrustedTree.h"

#include "common/ClientFiles.h"
#include "platform/SharedStore.h"

namespace varnel {

bool keepClientTreeToOwner(const std::filesystem::path& folder)
{
    return keepTreeToOwner(folder, [](const std::filesystem::path& entry) {
        return ClientFiles::isTrustAnchor(entry.filename().string());
    });
}

} // namespace varnel
