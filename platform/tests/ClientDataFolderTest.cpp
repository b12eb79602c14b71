#include "platform/ClientDataFolder.h"

#include <gtest/gtest.h>

namespace varnel {
namespace {

TEST(ClientDataFolder, RelativeBelowTheProgramFolderAlwaysWithASlash)
{
    EXPECT_EQ(clientDataFolder("", "/opt/varnel"), "/opt/varnel/data/");
    EXPECT_EQ(clientDataFolder("daten", "/opt/varnel"), "/opt/varnel/daten/");
    EXPECT_EQ(clientDataFolder("daten/", "/opt/varnel"), "/opt/varnel/daten/");
    EXPECT_EQ(clientDataFolder("/srv/pupil", "/opt/varnel"), "/srv/pupil/");
    EXPECT_EQ(clientDataFolder("/srv/pupil/", "/opt/varnel"), "/srv/pupil/");
}

} // namespace
} // namespace varnel
