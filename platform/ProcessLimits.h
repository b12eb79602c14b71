#pragma once
// Resources of the running process that a server raises or guards at its start.
#include <cstdint>

namespace varnel {

// Raises the soft limit of open files to the hard limit, so a server with a room full of
// connections does not run out of descriptors at the usual soft limit of 1024. Returns the limit
// in force afterwards.
std::uint64_t raiseOpenFileLimit();

// What this process makes from now on is readable and writable by its owner only (umask 066,
// which writeFileAtomically honours too); a folder stays passable for others (mode 0711), so a
// pupil reaches the lesson folder the agent gives him below its own folders. The mask it had
// before is kept for the programs it starts for its user (PupilSession::rememberUmask). Called at
// the start, before any thread runs.
void keepNewFilesToOwner();

// For a home shared with a group: what this process makes from now on is readable and writable by
// its owner and its group, and others may not reach it (umask 007).
void keepNewFilesToGroup();

} // namespace varnel
