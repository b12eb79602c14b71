#pragma once
// The version stamp of a program: the text "VarnelVersion=" followed by its version (digits and
// dots) and a NUL byte, compiled into the program (VARNEL_VERSION_STAMP) and found in its file
// without running it. The launcher compares the packaged agent with one the master sent.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

// The stamp as a string literal, for a program to keep (and print with --version).
#define VARNEL_VERSION_STAMP(version) "VarnelVersion=" version

namespace varnel {

// The version stamped into `program`, or nothing when it has none (or cannot be read).
std::optional<std::string> readVersionStamp(const std::filesystem::path& program);

// The version stamped into a program's bytes, or nothing.
std::optional<std::string> findVersionStamp(std::string_view bytes);

// Compares two versions part by part as numbers ("1.10" is newer than "1.9", "1.0" equals "1");
// negative when `a` is older, 0 when equal, positive when newer. No version is older than any.
int compareVersions(const std::optional<std::string>& a, const std::optional<std::string>& b);

} // namespace varnel
