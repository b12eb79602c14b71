#include "common/Ports.h"

#include <gtest/gtest.h>

using namespace varnel;

TEST(Ports, EveryPortIsTheBasePlusItsOffset)
{
    EXPECT_EQ(portFor(57000, PortOffset::MasterCommand), 57000);
    EXPECT_EQ(portFor(57000, PortOffset::ClientCommand), 57001);
    EXPECT_EQ(portFor(57000, PortOffset::FtpData), 57002);
    EXPECT_EQ(portFor(57000, PortOffset::Ftp), 57003);
    EXPECT_EQ(portFor(57000, PortOffset::Image), 57004);
    EXPECT_EQ(portFor(57000, PortOffset::Restriction), 57005);
    EXPECT_EQ(portFor(57000, PortOffset::Lesson), 57009);
    EXPECT_EQ(portFor(57800, PortOffset::Firewall), 57810);
}
