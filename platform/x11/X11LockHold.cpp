#include "platform/x11/X11LockHold.h"

#include "platform/Logging.h"
#include "platform/x11/X11Display.h"

#include <QCoreApplication>

#include <X11/Xlib.h>

#include <algorithm>

namespace varnel {

namespace {

constexpr int RetryMs = 100;
constexpr qint64 FullEffectWithinMs = 1000;
constexpr qint64 CoveringWindowMs = 1000;
constexpr qint64 UnproductiveSearchPauseMs = 5000;
constexpr std::size_t CoveringsTolerated = 2;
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

X11LockHold::X11LockHold(_XDisplay* display, std::optional<uid_t> pupil, QObject* parent)
    : QObject(parent), display_(display), clients_(display, pupil), root_(DefaultRootWindow(display))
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
    keyboardLock_ = hold;
    check();
    return !hold || keyboardHeld_;
}

void X11LockHold::keepLockScreen(unsigned long window)
{
    lockScreen_ = window;
    coverings_.clear();
    check();
}

bool X11LockHold::isCovered() const
{
    // Coverings of a program that was disconnected are over; those of any other count for a second.
    const qint64 now = clock_.elapsed();
    return std::any_of(coverings_.begin(), coverings_.end(), [now](const auto& client) {
        return !client.second.empty() && now - client.second.back() < CoveringWindowMs;
    });
}

bool X11LockHold::hasFullEffect() const
{
    return (!wantsKeyboard() || keyboardHeld_) && (!wantsPointer() || pointerHeld_) && !isCovered();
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

void X11LockHold::keepOnTop()
{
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
            // A lock screen unmapped by another program (or not mapped yet) is shown at once.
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
    // Once a second at most, and after a search that ended nobody only every few seconds: each
    // puts a harmless event in and waits for the server (up to half a second when nobody takes it).
    if (lastHolderSearch_.isValid() && lastHolderSearch_.elapsed() < holderSearchPauseMs_)
        return;
    lastHolderSearch_.start();
    holderSearchPauseMs_ = UnproductiveSearchPauseMs;
    for (const auto grab : {X11Clients::Grab::Keyboard, X11Clients::Grab::Pointer}) {
        const bool missing = grab == X11Clients::Grab::Keyboard ? wantsKeyboard() && !keyboardHeld_
                                                                 : wantsPointer() && !pointerHeld_;
        if (!missing)
            continue;
        const std::optional<X11Clients::Client> holder = clients_.grabHolder(grab);
        const char* device = grab == X11Clients::Grab::Keyboard ? "keyboard" : "pointer";
        if (!holder) {
            if (firstWarning(std::string("unknown holder of the ") + device))
                qCWarning(platformLog, "workstation lock: another program holds the %s, and it cannot be told which", device);
            continue;
        }
        takeGrabs(); // the grab may have been let go meanwhile: only a holder that keeps it is ended
        const bool stillMissing = grab == X11Clients::Grab::Keyboard ? !keyboardHeld_ : !pointerHeld_;
        if (stillMissing && disconnect(*holder, 0, grab == X11Clients::Grab::Keyboard ? "keeps the keyboard" : "keeps the pointer"))
            holderSearchPauseMs_ = FullEffectWithinMs;
    }
    takeGrabs();
}

bool X11LockHold::disconnect(const X11Clients::Client& client, unsigned long window, const char* what)
{
    const std::string kept = clients_.whyKept(client);
    if (!kept.empty()) {
        if (firstWarning("kept " + std::to_string(client.base) + what))
            qCWarning(platformLog, "workstation lock: X client 0x%lx %s while a lock is on; it stays connected: %s",
                  client.base, what, kept.c_str());
        return false;
    }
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
    return what;
}

void X11LockHold::followEffect()
{
    const bool wanted = wantsKeyboard() || wantsPointer();
    if (!wanted || hasFullEffect()) {
        lackingSince_.invalidate();
        lastHolderSearch_.invalidate();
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
    if ((wantsKeyboard() && !keyboardHeld_) || (wantsPointer() && !pointerHeld_))
        endGrabHolders();
    if (hasFullEffect() || reportedIncomplete_)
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
