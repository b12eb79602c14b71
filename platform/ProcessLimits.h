#pragma once
// Resources of the running process that a server raises or guards at its start.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <sys/types.h>

namespace varnel {

// Raises the soft limit of open files to the hard limit, so a server with a room full of
// connections does not run out of descriptors at the usual soft limit of 1024. Returns the limit
// in force afterwards.
std::uint64_t raiseOpenFileLimit();

// Creates the folder and its missing parents; the folders it creates are readable by their owner
// only (mode 0700), or, inside a folder shared with a group (sharedGroupOf), by that group too
// (mode 02770); folders that exist keep their mode. False when the folder cannot be made.
bool makePrivateFolder(const std::filesystem::path& folder);

// The group `folder` is shared with: a folder whose set-group-id bit gives what is made in it its
// group, which that group may enter and change (rwx) and others may not reach at all. Such a
// folder (made by a package, for example the console's store of the teacher PC, mode 02770) is
// the home of every member of its group; nullopt for any other folder.
std::optional<gid_t> sharedGroupOf(const std::filesystem::path& folder);

// Takes away the group's and others' rights to a file that exists (mode & 0700); false when it
// exists and cannot be changed.
bool keepFileToOwner(const std::filesystem::path& file);

// As keepFileToOwner, but in a folder shared with a group (sharedGroupOf) the file is that
// group's too (read and write) and only others lose their rights: for files a library makes with
// a mode of its own (the SQLite database and its logs), which every member must be able to open.
bool keepFileToItsFolder(const std::filesystem::path& file);

// What this process makes from now on is readable and writable by its owner only (umask 066,
// which writeFileAtomically honours too); a folder stays passable for others (mode 0711), so a
// pupil reaches the lesson folder the agent gives him below its own folders. The mask it had
// before is kept for the programs it starts for its user (PupilSession::rememberUmask). Called at
// the start, before any thread runs.
void keepNewFilesToOwner();

// For a home shared with a group: what this process makes from now on is readable and writable by
// its owner and its group, and others may not reach it (umask 007).
void keepNewFilesToGroup();

// For a home shared with `group`: everything below `folder` that this process's user owns is
// given to `group` (read and write, folders passable and set-group-id) and taken from others
// entirely, so each member opens to the others what he made, also what he copied in from a folder
// of his own. What other members own is theirs to open. Links are not followed. False when a
// right could not be changed.
bool keepTreeToGroup(const std::filesystem::path& folder, gid_t group);

// Takes the group's and others' read and write rights from `folder` and from everything below it
// that this process's user owns, as the rule above would have made them. Links are not followed;
// what belongs to another user (a pupil's lesson folder) is left as it is, with what lies in it.
// Entries for which `leaveAsItIs` says so keep their rights. False when a right could not be taken.
bool keepTreeToOwner(const std::filesystem::path& folder,
                     const std::function<bool(const std::filesystem::path&)>& leaveAsItIs = {});

// keepTreeToOwner for a folder of the pupil PC's programs: the files whose owner and mode decide
// whether the PC trusts them (ClientFiles::TrustAnchors) stay as the administrator put them, so
// one that others could write is refused at every start until he puts it again.
bool keepClientTreeToOwner(const std::filesystem::path& folder);

} // namespace varnel
