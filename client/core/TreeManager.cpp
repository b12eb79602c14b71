#include "client/core/TreeManager.h"

#include "client/core/ClientLogging.h"
#include "common/AtomicFile.h"
#include "common/TreeListStream.h"

namespace varnel::client {

bool TreeManager::loadFile(TreeList& tree, const QString& path)
{
    try {
        return loadBytes(tree, readWholeFile(std::filesystem::path(path.toStdString())));
    } catch (const std::exception& error) {
        qCInfo(clientLog) << path << "not read:" << error.what();
        return false;
    }
}

bool TreeManager::loadBytes(TreeList& tree, std::string_view bytes)
{
    try {
        tree = TreeListStream::parse(bytes);
        return true;
    } catch (const std::exception& error) {
        qCWarning(clientLog) << "tree list not read:" << error.what();
        return false;
    }
}

} // namespace varnel::client
