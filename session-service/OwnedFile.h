#pragma once
// Reading a small file that a given user must own: never through a link, never a pipe or a
// device (which could hold the reader), never somebody else's file, never more than a cap.
#include <sys/types.h>

#include <cstddef>
#include <optional>
#include <string>

namespace varnel::session {

// Reads the rest of `fd`, at most `cap` bytes; false when reading fails or there is more.
bool readCapped(int fd, std::size_t cap, std::string& bytes);

// The bytes of `path` when it is a regular file of `owner` of at most `cap` bytes; otherwise
// nothing, with `error` set to the errno that says why (0 when no system call failed).
std::optional<std::string> readOwnedFile(const std::string& path, uid_t owner, std::size_t cap, int& error);

} // namespace varnel::session
