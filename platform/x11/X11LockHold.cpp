#include "platform/x11/X11LockHold.h"

#include "platform/Logging.h"
#include "platform/x11/X11Display.h"

#include <QCoreApplication>

#include <X11/Xlib.h>

#include <algorithm>
#include <chrono>

namespace varnel {

namespace {

constexpr int RetryMs = 100;
constexpr qint64 FullEffectWithinMs = 1000;
constexpr qint64 CoveringWindowMs = 1000;
constexpr qint64 UnproductiveSearchPauseMs = 5000;
constexpr std::size_t CoveringsTolerated = 2;
constexpr qint64 TakenAwayWindowMs = 3000;
constexpr std::size_t TakeawaysTolerated = 2;
// How long an Escape has to close a menu before its program is disconnected.
constexpr qint64 EscapeGraceMs = 500;
constexpr unsigned PointerEvents = ButtonPressMask | ButtonReleaseMask | PointerMotionMask;

struct Rectangle {
    int x = 0, y = 0, width = 0, height = 0;
    bool overlaps(const Rectangle& other) const
    {
        return x < other.x + other.width && other.x < x + width && y < other.y + other.height
            && other.y < y + height;
    }
};

// Where a viewable top-level window lies; none when it is not viewable or has gone.
std::optional<Rectangle> viewableArea(Display* display, Window window)
{
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display, window, &attributes) || attributes.map_state != IsViewable)
        return std::nullopt;
    return Rectangle{attributes.x, attributes.y, attributes.width + 2 * attributes.border_width,
                     attributes.height + 2 * attributes.border_width};
}

} // namespace

X11LockHold::X11LockHold(_XDisplay* display, std::optional<uid_t> pupil, QObject* parent, HolderSearch search)
    : QObject(parent)
    , display_(display)
    , clients_(display, pupil)
    , search_(std::move(search))
    , root_(DefaultRootWindow(display))
{
    clock_.start();
    retry_.setInterval(RetryMs);
    connect(&retry_, &QTimer::timeout, this, &X11LockHold::check);
}

X11LockHold::~X11LockHold()
{
    keyboardLock_ = false;
    lockScreen_ = 0;
    releaseGrabs();
}

bool X11LockHold::holdKeyboard(bool hold)
{
    if (hold && !wantsKeyboard())
        clients_.rememberWindowManager(); // when none ran at the agent's start
    keyboardLock_ = hold;
    check();
    return !hold || keyboardHeld_;
}

void X11LockHold::keepLockScreen(unsigned long window)
{
    if (window && !wantsKeyboard())
        clients_.rememberWindowManager();
    if (!window)
        takenAway_.clear();
    lockScreen_ = window;
    lockScreenGone_ = false;
    lockScreenWhole_ = false;
    coverings_.clear();
    if (window) {
        // Its own changes (destroyed, moved, reparented, unmapped) reach the lock's connection
        // wherever the window is.
        X11ErrorTrap trap(display_);
        XSelectInput(display_, window, StructureNotifyMask);
    }
    check();
}

bool X11LockHold::lacks(X11Clients::Grab grab) const
{
    return grab == X11Clients::Grab::Keyboard ? wantsKeyboard() && !keyboardHeld_ : wantsPointer() && !pointerHeld_;
}

bool X11LockHold::isCovered() const
{
    // Coverings of a program that was disconnected are over; those of any other count for a second.
    const qint64 now = clock_.elapsed();
    return std::any_of(coverings_.begin(), coverings_.end(), [now](const auto& client) {
        return !client.second.empty() && now - client.second.back() < CoveringWindowMs;
    });
}

bool X11LockHold::isTakenAway() const
{
    const qint64 now = clock_.elapsed();
    const auto recent = std::count_if(takenAway_.begin(), takenAway_.end(),
                                      [now](qint64 at) { return now - at < TakenAwayWindowMs; });
    return lockScreenGone_ || std::size_t(recent) > TakeawaysTolerated;
}

bool X11LockHold::hasFullEffect() const
{
    return !lacks(X11Clients::Grab::Keyboard) && !lacks(X11Clients::Grab::Pointer) && !isCovered() && !isTakenAway();
}

void X11LockHold::windowsChanged()
{
    if (lockScreen_)
        keepOnTop();
}

void X11LockHold::check()
{
    if (!wantsKeyboard() && !wantsPointer()) {
        retry_.stop();
        releaseGrabs();
        followEffect();
        return;
    }
    takeGrabs();
    if (lockScreen_)
        keepOnTop();
    followEffect();
    if (!retry_.isActive() && QCoreApplication::instance())
        retry_.start();
}

void X11LockHold::takeGrabs()
{
    // Taking a grab the connection holds already just confirms it.
    if (wantsKeyboard()) {
        keyboardHeld_ = XGrabKeyboard(display_, root_, False, GrabModeAsync, GrabModeAsync, CurrentTime) == GrabSuccess;
    } else if (keyboardHeld_) {
        XUngrabKeyboard(display_, CurrentTime);
        keyboardHeld_ = false;
    }
    if (wantsPointer()) {
        pointerHeld_ = XGrabPointer(display_, root_, False, PointerEvents, GrabModeAsync, GrabModeAsync, None, None,
                                    CurrentTime)
            == GrabSuccess;
    } else if (pointerHeld_) {
        XUngrabPointer(display_, CurrentTime);
        pointerHeld_ = false;
    }
    XFlush(display_);
}

void X11LockHold::releaseGrabs()
{
    if (keyboardHeld_)
        XUngrabKeyboard(display_, CurrentTime);
    if (pointerHeld_)
        XUngrabPointer(display_, CurrentTime);
    keyboardHeld_ = pointerHeld_ = false;
    XSync(display_, False);
}

void X11LockHold::noteTakenAway()
{
    const qint64 now = clock_.elapsed();
    takenAway_.push_back(now);
    while (!takenAway_.empty() && now - takenAway_.front() > TakenAwayWindowMs)
        takenAway_.pop_front();
}

bool X11LockHold::keepLockScreenWhole()
{
    if (lockScreenGone_)
        return false;
    XWindowAttributes screen{};
    XWindowAttributes attributes{};
    Window rootReturn = 0, parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    bool exists = false;
    bool putBack = false;
    {
        X11ErrorTrap trap(display_);
        exists = XGetWindowAttributes(display_, lockScreen_, &attributes)
            && XQueryTree(display_, lockScreen_, &rootReturn, &parent, &children, &count)
            && XGetWindowAttributes(display_, root_, &screen) && !trap.failed();
        if (children)
            XFree(children);
        if (exists && parent != root_) {
            XReparentWindow(display_, lockScreen_, root_, 0, 0);
            putBack = true;
        }
        if (exists && (putBack || attributes.x != 0 || attributes.y != 0 || attributes.width != screen.width
                       || attributes.height != screen.height || attributes.border_width != 0)) {
            XWindowChanges whole{};
            whole.width = screen.width;
            whole.height = screen.height;
            XConfigureWindow(display_, lockScreen_, CWX | CWY | CWWidth | CWHeight | CWBorderWidth, &whole);
            putBack = true;
        }
        if (exists && (putBack || attributes.map_state != IsViewable)) {
            XMapRaised(display_, lockScreen_);
            putBack = true;
        }
        XFlush(display_);
    }
    if (!exists) {
        lockScreenGone_ = true;
        noteTakenAway();
        qCWarning(platformLog, "workstation lock: the lock screen's window 0x%lx was destroyed by another program while "
                               "a lock is on: it is made anew", lockScreen_);
        emit lockScreenLost();
        return false;
    }
    // Until it has been seen whole, showing it is its maker's first showing, not a fight.
    if (putBack && lockScreenWhole_) {
        noteTakenAway();
        if (firstWarning("lock screen taken away"))
            qCWarning(platformLog, "workstation lock: another program moved, resized, reparented or unmapped the lock "
                                   "screen while a lock is on: put back");
    }
    lockScreenWhole_ = lockScreenWhole_ || !putBack;
    return true;
}

void X11LockHold::keepOnTop()
{
    if (!keepLockScreenWhole())
        return;
    // The root's children from bottom to top: every viewable one above the lock screen that
    // overlaps it covers part of it.
    Window rootReturn = 0, parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    std::vector<Window> covering;
    bool mapped = true;
    {
        X11ErrorTrap trap(display_); // windows come and go meanwhile
        if (!XQueryTree(display_, root_, &rootReturn, &parent, &children, &count))
            return;
        const std::optional<Rectangle> lockArea = viewableArea(display_, lockScreen_);
        mapped = lockArea.has_value();
        Window* const end = children + count;
        Window* const lock = std::find(children, end, lockScreen_);
        for (Window* above = lock == end ? end : lock + 1; mapped && above != end; ++above) {
            const std::optional<Rectangle> area = viewableArea(display_, *above);
            if (area && area->overlaps(*lockArea))
                covering.push_back(*above);
        }
        if (children)
            XFree(children);
        if (!covering.empty() || !mapped) {
            // Raised over the windows that came above it.
            XMapRaised(display_, lockScreen_);
            XFlush(display_);
        }
    }
    for (Window window : covering)
        noteCovering(clients_.ownerOf(window).value_or(X11Clients::Client{}), window);
}

void X11LockHold::noteCovering(const X11Clients::Client& client, unsigned long window)
{
    std::deque<qint64>& times = coverings_[client.base];
    const qint64 now = clock_.elapsed();
    times.push_back(now);
    while (!times.empty() && now - times.front() > CoveringWindowMs)
        times.pop_front();
    if (times.size() > CoveringsTolerated && client.base != 0
        && disconnect(client, window, "keeps a window over the lock screen"))
        coverings_.erase(client.base);
}

void X11LockHold::endGrabHolders()
{
    if (escaped_) {
        endEscapedHolder();
        return;
    }
    if (holderSearch_.valid()) {
        if (holderSearch_.wait_for(std::chrono::seconds(0)) == std::future_status::ready)
            holdersFound(holderSearch_.get());
        return;
    }
    startHolderSearch();
}

void X11LockHold::startHolderSearch()
{
    // Once a second at most, and after a search that ended nobody only every few seconds: each
    // puts a harmless event in and waits for the server (up to half a second when nobody takes it).
    if (lastHolderSearch_.isValid() && lastHolderSearch_.elapsed() < holderSearchPauseMs_)
        return;
    lastHolderSearch_.start();
    holderSearchPauseMs_ = UnproductiveSearchPauseMs;
    std::vector<X11Clients::Grab> grabs;
    for (const auto grab : {X11Clients::Grab::Keyboard, X11Clients::Grab::Pointer})
        if (lacks(grab))
            grabs.push_back(grab);
    holderSearch_ = std::async(std::launch::async, [search = search_, display = std::string(DisplayString(display_)), grabs] {
        std::vector<Found> found;
        for (const auto grab : grabs)
            found.push_back({grab, search(display, grab)});
        return found;
    });
}

void X11LockHold::holdersFound(const std::vector<Found>& found)
{
    for (const Found& each : found) {
        takeGrabs(); // the grab may have been let go meanwhile: only a holder that keeps it is ended
        if (!lacks(each.grab))
            continue;
        const bool keyboard = each.grab == X11Clients::Grab::Keyboard;
        if (!each.holder) {
            const char* device = keyboard ? "keyboard" : "pointer";
            if (firstWarning(std::string("unknown holder of the ") + device))
                qCWarning(platformLog, "workstation lock: another program holds the %s, and it cannot be told which", device);
            continue;
        }
        if (isSpared(*each.holder, keyboard ? "keeps the keyboard" : "keeps the pointer"))
            continue;
        // The pupil's: a menu open when the lock came closes on Escape, and its program stays.
        clients_.sendEscape();
        escaped_ = Escaped{*each.holder, each.grab, clock_.elapsed()};
        return;
    }
}

void X11LockHold::endEscapedHolder()
{
    if (clock_.elapsed() - escaped_->at < EscapeGraceMs)
        return;
    const Escaped holder = *std::exchange(escaped_, std::nullopt);
    takeGrabs();
    if (!lacks(holder.grab)) {
        holderSearchPauseMs_ = FullEffectWithinMs; // a menu closed: whatever else is missing is looked for soon
        return;
    }
    const bool keyboard = holder.grab == X11Clients::Grab::Keyboard;
    if (disconnect(holder.client, 0, keyboard ? "keeps the keyboard" : "keeps the pointer")) {
        holderSearchPauseMs_ = FullEffectWithinMs;
        takeGrabs();
    }
}

bool X11LockHold::isSpared(const X11Clients::Client& client, const char* what)
{
    const std::string kept = clients_.whyKept(client);
    if (!kept.empty() && firstWarning("kept " + std::to_string(client.base) + what))
        qCWarning(platformLog, "workstation lock: X client 0x%lx %s while a lock is on; it stays connected: %s",
                  client.base, what, kept.c_str());
    return !kept.empty();
}

bool X11LockHold::disconnect(const X11Clients::Client& client, unsigned long window, const char* what)
{
    if (isSpared(client, what))
        return false;
    const bool done = clients_.disconnect(client, window);
    qCWarning(platformLog, "workstation lock: the pupil's X client 0x%lx %s while a lock is on: %s", client.base, what,
              done ? "disconnected from the X server" : "the X server refused to disconnect it");
    return done;
}

std::string X11LockHold::lacking() const
{
    std::string what;
    const auto add = [&what](const char* part) { what += (what.empty() ? "" : ", ") + std::string(part); };
    if (wantsKeyboard() && !keyboardHeld_)
        add("the keyboard is held by another program");
    if (wantsPointer() && !pointerHeld_)
        add("the pointer is held by another program");
    if (isCovered())
        add("the lock screen is covered");
    if (lockScreenGone_)
        add("the lock screen was destroyed and not made anew");
    else if (isTakenAway())
        add("the lock screen keeps being taken away");
    return what;
}

void X11LockHold::followEffect()
{
    const bool wanted = wantsKeyboard() || wantsPointer();
    if (!wanted || hasFullEffect()) {
        lackingSince_.invalidate();
        lastHolderSearch_.invalidate();
        escaped_.reset();
        warned_.clear();
        if (reportedIncomplete_) {
            reportedIncomplete_ = false;
            if (wanted)
                qCInfo(platformLog, "workstation lock: the lock has full effect again");
            emit lockEffectChanged(true);
        }
        return;
    }
    if (!lackingSince_.isValid())
        lackingSince_.start();
    if (lackingSince_.elapsed() < FullEffectWithinMs)
        return;
    if (lacks(X11Clients::Grab::Keyboard) || lacks(X11Clients::Grab::Pointer))
        endGrabHolders();
    // A holder being searched for, or given its Escape, may yet be ended: said once that is over.
    if (hasFullEffect() || reportedIncomplete_ || holderSearch_.valid() || escaped_)
        return;
    reportedIncomplete_ = true;
    qCWarning(platformLog, "workstation lock: the lock has not taken full effect within a second: %s", lacking().c_str());
    emit lockEffectChanged(false);
}

bool X11LockHold::firstWarning(const std::string& about)
{
    return warned_.insert(about).second;
}

} // namespace varnel
