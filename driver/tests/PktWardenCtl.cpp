// pktwarden-ctl: issues the packet filter's control requests from the command line, for the
// tests and by hand.
//   pktwarden-ctl [--socket-dir DIR] init | deinit | load PATH | unload | readlog | code HEX
// Prints the status as 0x%08X (and for readlog every line until the pool is empty); exits 0
// when the last request succeeded.
#include "platform/PktWardenDevice.h"

#include <cstdio>
#include <cstdlib>
#include <string>

using namespace varnel;
using namespace varnel::pktwarden;

int main(int argc, char* argv[])
{
    std::string socketDir = DefaultSocketDir;
    int at = 1;
    if (argc > 2 && std::string(argv[1]) == "--socket-dir") {
        socketDir = argv[2];
        at = 3;
    }
    if (at >= argc) {
        std::fprintf(stderr, "usage: pktwarden-ctl [--socket-dir DIR] init|deinit|load PATH|unload|readlog|code HEX\n");
        return 2;
    }
    const std::string command = argv[at];
    PktWardenDevice device(socketDir);
    try {
        std::uint32_t status = STATUS_NOT_SUPPORTED;
        if (command == "init") {
            status = device.initialise();
        } else if (command == "deinit") {
            status = device.deinitialise();
        } else if (command == "load" && at + 1 < argc) {
            status = device.loadPolicy(argv[at + 1]);
        } else if (command == "unload") {
            status = device.unloadPolicy();
        } else if (command == "readlog") {
            std::string line;
            while (succeeded(status = device.readLog(line)))
                std::printf("%s\n", line.c_str());
        } else if (command == "code" && at + 1 < argc) {
            status = device.control(static_cast<std::uint32_t>(std::strtoul(argv[at + 1], nullptr, 16))).status;
        } else {
            std::fprintf(stderr, "pktwarden-ctl: unknown command %s\n", command.c_str());
            return 2;
        }
        std::printf("0x%08X\n", status);
        return succeeded(status) ? 0 : 1;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "pktwarden-ctl: %s\n", error.what());
        return 3;
    }
}
