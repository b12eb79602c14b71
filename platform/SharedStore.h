#pragma once
// The rights of a program's folder: its user's own (owner only), or a store shared by a group
// (a folder whose set-group-id bit gives what is made in it its group, which that group may enter
// and change while others may not reach it, as the package makes the teachers' store of the
// teacher PC). Every member of such a group may place, rename and replace any name in it, so
// nothing here is changed by a path: each entry is opened below its folder's descriptor without
// following a link, and only what that descriptor shows is changed (regular files with one name
// and real folders that this process's user owns).
#include <filesystem>
#include <functional>
#include <optional>
#include <sys/types.h>

namespace varnel {

// The group `folder` is shared with: a folder with the set-group-id bit that its group may enter
// and change (rwx) and others may not reach at all; nullopt for any other folder.
std::optional<gid_t> sharedGroupOf(const std::filesystem::path& folder);

// Creates the folder and its missing parents; the folders it creates are readable by their owner
// only (mode 0700), or, inside a folder shared with a group, by that group too (mode 02770);
// folders that exist keep their mode. False when the folder cannot be made, and (errno ELOOP)
// when a part of it inside a shared folder is a link, which is never followed there.
bool makePrivateFolder(const std::filesystem::path& folder);

// Takes away the group's and others' rights to a file that exists (mode & 0700); false when it
// exists and cannot be changed.
bool keepFileToOwner(const std::filesystem::path& file);

// As keepFileToOwner, but in a folder shared with a group the file is that group's too (read and
// write) and only others lose their rights: for files a library makes with a mode of its own (the
// SQLite database and its logs), which every member must be able to open. A link, or anything but
// a regular file of this user with one name, is left as it is.
bool keepFileToItsFolder(const std::filesystem::path& file);

// For a folder shared with `group`: everything below `folder` that this process's user owns is
// given to `group` (read and write, folders passable and set-group-id) and taken from others
// entirely, so each member opens to the others what he made, also what he copied in from a folder
// of his own. What other members own is theirs to open. False when a right could not be changed.
bool keepTreeToGroup(const std::filesystem::path& folder, gid_t group);

// Takes the group's and others' read and write rights from `folder` and from everything below it
// that this process's user owns. What belongs to another user (a pupil's lesson folder) is left as
// it is, with what lies in it. Entries for which `leaveAsItIs` says so keep their rights. False
// when a right could not be taken.
bool keepTreeToOwner(const std::filesystem::path& folder,
                     const std::function<bool(const std::filesystem::path&)>& leaveAsItIs = {});

} // namespace varnel
