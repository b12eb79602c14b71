#pragma once
// Ports of the master's network tests: each test program has a block of 100 ports and takes the
// one its process id picks, so runs of the same tests in several checkouts at once do not meet.
#include <QtGlobal>

#include <unistd.h>

namespace varnel::master::test {

inline quint16 portOfThisProcess(quint16 blockStart)
{
    return static_cast<quint16>(blockStart + ::getpid() % 100);
}

} // namespace varnel::master::test
