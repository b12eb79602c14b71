#pragma once
// Keeps the lock's hold on an X desktop for as long as a lock is on: the keyboard grabbed for the
// keyboard lock; keyboard and pointer grabbed, and the lock screen whole and above every other
// window, for the lock screen. A grab that another program holds is tried again every 100 ms
// until it holds; a window raised over the lock screen is answered by raising the lock screen
// again at once. Any client may destroy, move, resize, reparent or unmap any window: a lock
// screen moved, resized, reparented or unmapped is put back at once (on the event, else within
// 100 ms), and one destroyed is reported through `lockScreenLost` for its maker to make anew.
//
// A program that keeps the lock away is disconnected from the X server (X11Clients says which
// programs may be): one that still holds a grab the lock wants after a second, or one whose
// windows came over the lock screen three times within a second. Who holds a grab is searched
// for beside the main thread (the search waits for the server up to half a second per device);
// a holder that is the pupil's first gets an Escape, so a menu that was open when the lock came
// closes and its program stays, and is disconnected only when it still holds the grab half a
// second later. When the lock has not taken full effect for a second (a grab held, or the lock
// screen covered, by a program that must not be disconnected or cannot be found; the lock
// screen taken away three times within three seconds, or gone and not made anew),
// `lockEffectChanged(false)` says so, and `lockEffectChanged(true)` when it has full effect
// again or is lifted.
#include "platform/x11/X11Clients.h"

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <deque>
#include <functional>
#include <future>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

struct _XDisplay;

namespace varnel {

class X11LockHold : public QObject {
    Q_OBJECT
public:
    // Finds the client that holds a grab, on connections of its own to the named display; runs
    // beside the main thread.
    using HolderSearch = std::function<std::optional<X11Clients::Client>(const std::string& display, X11Clients::Grab)>;

    // Works on the lock's connection, whose events (the root window's substructure, the lock
    // screen's structure) the owner reads and hands over through `windowsChanged`.
    X11LockHold(_XDisplay* display, std::optional<uid_t> pupil, QObject* parent = nullptr,
                HolderSearch search = &X11Clients::findGrabHolder);
    // Waits for a holder search still under way (it keeps its deadlines).
    ~X11LockHold() override;

    // The keyboard lock: true when the keyboard is held now (else it is tried again until it is).
    bool holdKeyboard(bool hold);
    // The lock screen `window` (made by any connection of the agent, and on the server already)
    // is kept whole over the screen and on top, with keyboard and pointer held for it; 0 lets go.
    void keepLockScreen(unsigned long window);

    // Who may and may not be disconnected.
    X11Clients& clients() { return clients_; }
    const X11Clients& clients() const { return clients_; }

    bool holdsKeyboard() const { return keyboardHeld_; }
    bool holdsPointer() const { return pointerHeld_; }
    // Whether everything asked for is in effect now.
    bool hasFullEffect() const;

    // A window was mapped, moved, reparented, destroyed or unmapped.
    void windowsChanged();

signals:
    // False when a lock has not taken full effect for a second; true when it later has, or when
    // the lock that could not is lifted. Only changes are signalled.
    void lockEffectChanged(bool fullEffect);
    // The lock screen's window was destroyed while it was kept: a new one is to be made and
    // handed over with `keepLockScreen`. Said once per window.
    void lockScreenLost();

private:
    // What the holder search found for one grab.
    struct Found {
        X11Clients::Grab grab;
        std::optional<X11Clients::Client> holder;
    };
    // A pupil's holder that was sent an Escape, and when.
    struct Escaped {
        X11Clients::Client client;
        X11Clients::Grab grab;
        qint64 at = 0;
    };

    bool wantsKeyboard() const { return keyboardLock_ || lockScreen_ != 0; }
    bool wantsPointer() const { return lockScreen_ != 0; }
    bool lacks(X11Clients::Grab grab) const;
    void check();
    void takeGrabs();
    void releaseGrabs();
    void keepOnTop();
    // Puts the lock screen back over the whole screen; false when its window has gone.
    bool keepLockScreenWhole();
    void noteTakenAway();
    bool isTakenAway() const;
    void noteCovering(const X11Clients::Client& client, unsigned long window);
    void endGrabHolders();
    void startHolderSearch();
    void holdersFound(const std::vector<Found>& found);
    void endEscapedHolder();
    void followEffect();
    bool isCovered() const;
    // True when the client must stay connected (said once in the log, with why).
    bool isSpared(const X11Clients::Client& client, const char* what);
    // True when the client was disconnected.
    bool disconnect(const X11Clients::Client& client, unsigned long window, const char* what);
    std::string lacking() const;
    // True the first time something is to be said while the lock lacks full effect.
    bool firstWarning(const std::string& about);

    _XDisplay* display_;
    X11Clients clients_;
    HolderSearch search_;
    unsigned long root_ = 0;
    bool keyboardLock_ = false;
    unsigned long lockScreen_ = 0;
    bool lockScreenGone_ = false;  // the kept window was destroyed; none replaces it yet
    bool lockScreenWhole_ = false; // it has been seen whole since it was handed over
    bool keyboardHeld_ = false;
    bool pointerHeld_ = false;
    QElapsedTimer lackingSince_;       // since the lock lacks full effect; invalid while it has it
    QElapsedTimer lastHolderSearch_;
    qint64 holderSearchPauseMs_ = 1000;
    std::future<std::vector<Found>> holderSearch_;
    std::optional<Escaped> escaped_;
    bool reportedIncomplete_ = false;
    std::set<std::string> warned_;
    // When each client (by its base; 0: unknown) covered the lock screen within the last second.
    std::map<unsigned long, std::deque<qint64>> coverings_;
    std::deque<qint64> takenAway_; // when the lock screen was taken away lately
    QElapsedTimer clock_;
    QTimer retry_;
};

} // namespace varnel
