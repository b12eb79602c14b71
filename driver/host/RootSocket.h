#pragma once
// A listening Unix socket that only its owner (root, for the installed host) may use:
// created with mode 0600, so no other user can even connect, and a peer check on top.
#include <string>

namespace varnel::pktwarden {

class RootSocket {
public:
    // A listening socket at `path` (a stale socket there is replaced, any other file is not);
    // -1 with `error` set on failure.
    static int listenAt(const std::string& path, std::string& error);

    // True when the peer of a connected socket runs as root or as this process's user.
    static bool peerMayControl(int connectedSocket);
};

} // namespace varnel::pktwarden
