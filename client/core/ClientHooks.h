#pragma once
// The places where the agent's later parts plug in: applying a restriction profile, lifting all
// restrictions, reading a lesson package and opening the connection dialog. A hook that is not
// set does nothing.
#include <functional>
#include <string>

namespace varnel::client {

// Why a profile is being applied.
enum class ProfileSource {
    RestrictionPort, // a profile the master sent
    SignIn,          // "restrict.dat" again after a successful sign-in (`ConnectRestore`)
    Offline,         // the offline profile of an outage ("default.dat" or "restrict.dat")
    Restart,         // "restrict.dat" at once when the agent was started again within its session
};

struct ClientHooks {
    // Applies the profile that `TreeManager::RestrictTree` holds now; runs on the work queue.
    std::function<void(ProfileSource)> applyRestrictTree;
    // Lifts every restriction (the offline profile when `AutoReset` is on).
    std::function<void()> liftAllRestrictions;
    // Reads and starts a lesson package that arrived on `LessonPort`; runs on the work queue.
    std::function<void(std::string package)> readLesson;
    // Opens the connection dialog and calls `done` when it has closed (at the first start of an
    // unregistered client, and from "Optionen"). Without a dialog `done` is called at once.
    std::function<void(std::function<void()> done)> openConnectOptions;
    // Debug mode: notes the profile about to be applied in the debug log. The switch only logs:
    // nothing of it shows on the pupil's screen.
    std::function<void()> noteProfile;

    // The body of every profile application: in debug mode the profile is logged first.
    void applyProfile(ProfileSource source, bool debug) const
    {
        if (debug && noteProfile)
            noteProfile();
        if (applyRestrictTree)
            applyRestrictTree(source);
    }
};

} // namespace varnel::client
