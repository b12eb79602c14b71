#pragma once
// Where the agent's right to its display comes from: the authority file the X server itself was
// started with ("-auth FILE" on its command line, written by root or the display manager), never
// the pupil's ~/.Xauthority, which the pupil can fill with a wrong cookie at will. The X server
// of a display is the root process that holds the display's listening socket
// ("/tmp/.X11-unix/X<n>", also in the abstract namespace, as /proc/net/unix lists them); only
// root's processes are looked at, so nothing a pupil runs is read, and only a plain file of
// root's is taken.
#include <optional>
#include <string>
#include <vector>

namespace varnel::session {

class XServerAuthority {
public:
    // The display number of a local display name (":0", ":1.0"); none for another host's display.
    static std::optional<int> displayNumber(const std::string& display);

    // The inodes of the listening sockets of display `number` in a /proc/net/unix text.
    static std::vector<unsigned long> listeningSockets(const std::string& procNetUnix, int number);

    // The value after "-auth" in a /proc/<pid>/cmdline text (arguments separated by NUL bytes).
    static std::optional<std::string> authArgument(const std::string& commandLine);

    // The "-auth" file of the X server of `display`: none (with `why` set) when the display is not
    // local, no root process serves it, or the server was started without one.
    static std::optional<std::string> fileOf(const std::string& display, std::string& why);
};

} // namespace varnel::session
