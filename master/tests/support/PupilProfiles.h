#pragma once
// Test helpers of the classroom console's tests: fake pupil PCs by ident, sign and address, flags
// texts, and the restriction profiles a fake pupil received.
#include "master/tests/support/FakePupil.h"

#include "common/BlockParser.h"
#include "common/RestrictionFlags.h"
#include "common/TreeList.h"
#include "common/TreeListStream.h"

#include <QString>

#include <initializer_list>
#include <vector>

namespace varnel::master::test {

struct Pc {
    QString ident, sign, address;
};

// 22 flags with the given restrictions on.
inline QString flagsWith(std::initializer_list<Restriction> on)
{
    RestrictionFlags flags = RestrictionFlags::allOff();
    for (Restriction r : on)
        flags.set(r, true);
    return QString::fromStdString(flags.text());
}

// Every profile a pupil received, one per connection, in the order the connections came.
inline std::vector<TreeList> profilesAt(const FakePupil& pupil)
{
    std::vector<TreeList> profiles;
    for (const auto& connection : pupil.connections()) {
        BlockParser parser;
        parser.feed(std::string_view(connection->received.constData(), std::size_t(connection->received.size())));
        if (std::optional<std::string> block = parser.takeBlock())
            profiles.push_back(TreeListStream::parse(*block));
    }
    return profiles;
}

} // namespace varnel::master::test
