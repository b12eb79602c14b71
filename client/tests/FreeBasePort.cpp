#include "client/tests/FreeBasePort.h"

#include <QTcpServer>

namespace varnel::client::test {

int freeBasePort(int first, int step, int attempts, std::initializer_list<int> offsets)
{
    for (int attempt = 0; attempt < attempts; ++attempt) {
        const int base = first + attempt * step;
        bool free = true;
        for (int offset : offsets) {
            QTcpServer probe;
            free = free && probe.listen(QHostAddress::LocalHost, quint16(base + offset));
        }
        if (free)
            return base;
    }
    return first;
}

} // namespace varnel::client::test
