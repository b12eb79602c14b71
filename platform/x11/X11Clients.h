#pragma once
// The X clients behind windows and grabs, and the rule by which the lock may disconnect one.
//
// X lets every client grab keyboard and pointer and raise its windows over any other; a pupil's
// program can so keep the keyboard or the lock screen away from the agent. The lock then
// disconnects that program from the X server (XKillClient, as `xkill` does). A client is spared
// only when it is known to be someone else's: the X server names its process (a local
// connection, X-Resource extension) and that process runs as root or as another user than the
// pupil (real or effective user id), or it is the agent (this process, whatever its
// connection), or it is the window manager the session started with (the process that owned the
// screen's WM_S<n> selection when this object was made, or, when nobody did then, when the first
// lock came; any program may take the selection later, so whoever holds it now proves nothing).
// While a pupil's session is known, every other client is the pupil's: one whose process has gone (a child forked off after the
// connection was opened keeps it), one whose process the server cannot name, one that took the
// window manager's selection later. So the display manager, root's and other users' programs and
// the desktop's window manager stay connected.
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

    // The client that holds an active grab of the keyboard (or the pointer) now, core or
    // XInput2. Found by a harmless event put in through XTest, which only the grab's holder
    // receives, while the RECORD extension watches whom it reaches: a key without a symbol; for
    // the pointer a step there and back, and when nobody takes that (a grab without motion
    // events), a press of button 10, which no program gives a meaning. None when that cannot be
    // told: no RECORD or XTest extension, no free key, or a holder that takes no such event.
    // Works on connections of its own (opened on `display`), so it may run on any thread; waits
    // for the server at most half a second per device.
    static std::optional<Client> findGrabHolder(const std::string& display, Grab grab);

    // Remembers the window manager now, unless one was remembered already (or taken over).
    void rememberWindowManager();

    // Why the client must not be disconnected (see above); empty when it may be.
    std::string whyKept(const Client& client) const;

    // Disconnects the client: its connection ends, and with it its windows and grabs.
    // `resource` is one of its resources (the server names the client by one); false when the
    // server refused.
    bool disconnect(const Client& client, unsigned long resource) const;

    // Puts an Escape key press and release in (XTest), which the keyboard's holder receives: an
    // open menu closes on it.
    void sendEscape() const;

    struct Probe; // what the RECORD extension saw while looking for a grab's holder

    // A process, by its id and its start time (an id may be given to another process later).
    struct Process {
        pid_t pid = 0;
        unsigned long long started = 0;
        bool operator==(const Process&) const = default;
    };
    // The window manager's process as remembered; none when none is.
    std::optional<Process> windowManager() const { return windowManager_; }
    // Takes over what an earlier agent of the session remembered: that process is the window
    // manager while it runs; once it has gone, no later owner of the selection takes its place.
    void takeWindowManagerOver(const Process& earlier);

private:
    std::optional<pid_t> processOf(const Client& client) const;
    static std::optional<Process> running(pid_t pid);
    bool isWindowManager(pid_t pid) const;
    unsigned long someResourceOf(const Client& client) const;

    _XDisplay* display_;
    std::optional<uid_t> pupil_;
    std::optional<Process> windowManager_;
    bool windowManagerGone_ = false; // the session's window manager ended before this agent started
};

} // namespace varnel
