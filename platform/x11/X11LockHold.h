#pragma once
// Keeps the lock's hold on an X desktop for as long as a lock is on: the keyboard grabbed for the
// keyboard lock; keyboard and pointer grabbed, and the lock screen above every other window, for
// the lock screen. A grab that another program holds is tried again every 100 ms until it holds;
// a window raised over the lock screen is answered by raising the lock screen again at once.
//
// A program that keeps the lock away is disconnected from the X server (X11Clients says which
// programs may be): one that still holds a grab the lock wants after a second, or one whose
// windows came over the lock screen three times within a second. When the lock has not taken
// full effect for a second (a grab held, or the lock screen covered, by a program that must not
// be disconnected, or by one that cannot be found), `lockEffectChanged(false)` says so, and
// `lockEffectChanged(true)` when it has full effect again or is lifted.
#include "platform/x11/X11Clients.h"

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <deque>
#include <map>
#include <optional>
#include <set>
#include <string>

struct _XDisplay;

namespace varnel {

class X11LockHold : public QObject {
    Q_OBJECT
public:
    // Works on the lock's connection, whose events (the root window's substructure) the owner
    // reads and hands over through `windowsChanged`.
    X11LockHold(_XDisplay* display, std::optional<uid_t> pupil, QObject* parent = nullptr);
    ~X11LockHold() override;

    // The keyboard lock: true when the keyboard is held now (else it is tried again until it is).
    bool holdKeyboard(bool hold);
    // The lock screen `window` (made by any connection of the agent) is kept on top, with
    // keyboard and pointer held for it; 0 lets go.
    void keepLockScreen(unsigned long window);

    bool holdsKeyboard() const { return keyboardHeld_; }
    bool holdsPointer() const { return pointerHeld_; }
    // Whether everything asked for is in effect now.
    bool hasFullEffect() const;

    // A window was mapped, moved in the stacking order or unmapped.
    void windowsChanged();

signals:
    // False when a lock has not taken full effect for a second; true when it later has, or when
    // the lock that could not is lifted. Only changes are signalled.
    void lockEffectChanged(bool fullEffect);

private:
    bool wantsKeyboard() const { return keyboardLock_ || lockScreen_ != 0; }
    bool wantsPointer() const { return lockScreen_ != 0; }
    void check();
    void takeGrabs();
    void releaseGrabs();
    void keepOnTop();
    void noteCovering(const X11Clients::Client& client, unsigned long window);
    void endGrabHolders();
    void followEffect();
    bool isCovered() const;
    // True when the client was disconnected.
    bool disconnect(const X11Clients::Client& client, unsigned long window, const char* what);
    std::string lacking() const;
    // True the first time something is to be said while the lock lacks full effect.
    bool firstWarning(const std::string& about);

    _XDisplay* display_;
    X11Clients clients_;
    unsigned long root_ = 0;
    bool keyboardLock_ = false;
    unsigned long lockScreen_ = 0;
    bool keyboardHeld_ = false;
    bool pointerHeld_ = false;
    QElapsedTimer lackingSince_;       // since the lock lacks full effect; invalid while it has it
    QElapsedTimer lastHolderSearch_;
    qint64 holderSearchPauseMs_ = 1000;
    bool reportedIncomplete_ = false;
    std::set<std::string> warned_;
    // When each client (by its base; 0: unknown) covered the lock screen within the last second.
    std::map<unsigned long, std::deque<qint64>> coverings_;
    QElapsedTimer clock_;
    QTimer retry_;
};

} // namespace varnel
