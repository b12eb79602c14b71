#pragma once
// Resources of the running process that a server raises or guards at its start.
#include <cstdint>
#include <filesystem>

namespace varnel {

// Raises the soft limit of open files to the hard limit, so a server with a room full of
// connections does not run out of descriptors at the usual soft limit of 1024. Returns the limit
// in force afterwards.
std::uint64_t raiseOpenFileLimit();

// Creates the folder and its missing parents; the folders it creates are readable by their owner
// only (mode 0700), folders that exist keep their mode. False when the folder cannot be made.
bool makePrivateFolder(const std::filesystem::path& folder);

// Takes away the group's and others' rights to a file that exists (mode & 0700); false when it
// exists and cannot be changed.
bool keepFileToOwner(const std::filesystem::path& file);

} // namespace varnel
