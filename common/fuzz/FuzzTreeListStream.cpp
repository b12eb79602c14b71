// Any bytes read as a tree-list stream either load or fail with FormatError; what loads writes
// back and reads again to the same tree.
#include "common/FormatError.h"
#include "common/TreeListStream.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    varnel::TreeList tree;
    try {
        varnel::TreeListStream::read(bytes, tree);
    } catch (const varnel::FormatError&) {
        return 0;
    }
    if (varnel::TreeListStream::parse(varnel::TreeListStream::write(tree)) != tree)
        std::abort();
    return 0;
}
