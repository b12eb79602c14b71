#include "client/core/TreeManager.h"

#include "common/AtomicFile.h"
#include "common/TreeListStream.h"

namespace varnel::client {

bool TreeManager::loadFile(TreeList& tree, const QString& path)
{
    try {
        return loadBytes(tree, readWholeFile(std::filesystem::path(path.toStdString())));
    } catch (const std::exception&) {
        return false;
    }
}

bool TreeManager::loadBytes(TreeList& tree, std::string_view bytes)
{
    try {
        tree = TreeListStream::parse(bytes);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

} // namespace varnel::client
