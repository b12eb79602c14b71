// VarnelMaster: not built yet; this entry point only keeps the build whole.
#include <cstdio>

int main()
{
    std::puts("VarnelMaster: this program is not built yet.");
    return 0;
}
