// VarnelClient: not built yet; this entry point only keeps the build whole.
#include <cstdio>

int main()
{
    std::puts("VarnelClient: this program is not built yet.");
    return 0;
}
