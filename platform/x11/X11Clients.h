#pragma once
// The X clients behind windows and grabs, and the rule by which the lock may disconnect one.
//
// X lets every client grab keyboard and pointer and raise its windows over any other; a pupil's
// program can so keep the keyboard or the lock screen away from the agent. The lock then
// disconnects that program from the X server (XKillClient, as `xkill` does), and only such a
// program: a client is disconnected only when the X server knows its process (a local
// connection, X-Resource extension), that process runs as the pupil's user (real and effective
// user id; never root), and it is neither the agent (this process, whatever its connection)
// nor the window manager (the owner of the screen's WM_S<n> selection, which no program can take
// without the window manager giving way). So the display manager, root's and other users'
// programs, remote clients and the desktop's window manager stay connected; what is disconnected
// is a program the pupil started and could close himself.
#include <sys/types.h>

#include <optional>
#include <string>

struct _XDisplay;

namespace varnel {

class X11Clients {
public:
    // A client of the X server: the base and mask of its resource ids.
    struct Client {
        unsigned long base = 0;
        unsigned long mask = 0;
        bool operator==(const Client&) const = default;
    };
    enum class Grab { Keyboard, Pointer };

    // `pupil`: the user whose programs may be disconnected; none: nobody's.
    X11Clients(_XDisplay* display, std::optional<uid_t> pupil);

    // The client that made `resource` (a window, say); none when the server cannot tell.
    std::optional<Client> ownerOf(unsigned long resource) const;

    // The client that holds an active grab of the keyboard (or the pointer) now. Found by a
    // harmless event put in through XTest (a key without a symbol, a pointer step there and
    // back), which only the grab's holder receives, while the RECORD extension watches whom it
    // reaches. None when that cannot be told: no RECORD or XTest extension, no free key, or a
    // holder that takes no such event. Waits for the server at most half a second.
    std::optional<Client> grabHolder(Grab grab) const;

    // Why the client must not be disconnected (see above); empty when it may be.
    std::string whyKept(const Client& client) const;

    // Disconnects the client: its connection ends, and with it its windows and grabs.
    // `resource` is one of its resources (the server names the client by one); false when the
    // server refused.
    bool disconnect(const Client& client, unsigned long resource) const;

    struct Probe; // what the RECORD extension saw while looking for a grab's holder

private:
    void recordProbe(_XDisplay* data, Grab grab, std::optional<unsigned char> key, Probe& probe) const;
    std::optional<pid_t> processOf(const Client& client) const;
    bool isWindowManager(const Client& client) const;
    unsigned long someResourceOf(const Client& client) const;

    _XDisplay* display_;
    std::optional<uid_t> pupil_;
};

} // namespace varnel
