#pragma once
// The files the pupil PC's programs (launcher, agent, firewall service) and the client package
// keep in their folder: the PC's own state, its secrets and what it trusts. Every program takes
// these names from here, and the update path refuses every one of them, so a file the master's
// "Upload" holds can never replace one. A new file of that kind is added here, to both.
#include <array>
#include <string_view>

namespace varnel {

struct ClientFiles {
    // Settings and registration (the agent, the launcher and the firewall service read it).
    static constexpr const char* Settings = "VarnelClient.ini";
    // The agent's offline switches.
    static constexpr const char* RestoreSettings = "VarnelRestore.ini";
    // The launcher's FTP account (a secret).
    static constexpr const char* FtpAccount = "VarnelStart.ftp";
    // The school's public signing key: decides which programs the PC runs.
    static constexpr const char* SigningKey = "VarnelSign.pub";
    // The launcher's log.
    static constexpr const char* UpdateLog = "FTPLog.txt";
    // The agent's debug log.
    static constexpr const char* DebugLog = "execerror.txt";
    // The last restriction profile and the last start profile.
    static constexpr const char* Restrictions = "restrict.dat";
    static constexpr const char* StartProfile = "default.dat";
    // Sent in place of a lesson result that does not exist.
    static constexpr const char* NoResult = "NoFile.txt";
    // The lesson folders.
    static constexpr const char* LessonFolder = "Lesson";
    // The agent's key store (the VNC server's settings among them).
    static constexpr const char* RegistryFolder = "Registry";
    // The VNC password (a secret).
    static constexpr const char* VncPassword = "WinVNC4.passwd";
    // What the registration set up on the system, read by the package's purge.
    static constexpr const char* SetupRecord = "VarnelSetup.list";
    // The desktop locks in force, applied again when the agent starts.
    static constexpr const char* WorkstationLockState = "workstation-lock.state";
    // The Internet lock's policy, and the mark that the lock is on.
    static constexpr const char* Policy = "PktGuard.policy";
    static constexpr const char* PolicyActive = "PktGuard.active";
    // The agent's single-instance lock.
    static constexpr const char* InstanceLock = ".VarnelClient.lock";
    // The lesson folders whose result was handed in and not fetched yet.
    static constexpr const char* PendingResults = "LessonResults.pending";

    // Files whose owner and mode decide whether the PC trusts them: never tightened by a program,
    // so one that others could have written stays refused until the administrator puts it again.
    static constexpr std::array<const char*, 1> TrustAnchors = {SigningKey};

    // True for a name of the list above, compared as the file-name resolver compares names
    // (sameFileName), and for the agent's reply file "<ClientGUID>.dat".
    static bool isProtected(std::string_view name);
    // True for a name of TrustAnchors, compared the same way.
    static bool isTrustAnchor(std::string_view name);
};

} // namespace varnel
