#pragma once
// The program's home: the folder that holds its INI files, its data and its logs (on Windows the
// folder of the program file). Chosen in this order: the command-line option "--home DIR", the
// environment variable VARNEL_HOME, the executable's folder when it is writable, else the
// program's own fallback folder (for example /var/lib/varnel/master).
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace varnel {

struct HomeCandidates {
    std::optional<std::string> homeOption;  // from "--home DIR" or "--home=DIR"
    std::optional<std::string> environment; // VARNEL_HOME
    std::filesystem::path executableFolder;
    std::filesystem::path fallback;
};

// Applies the rule to given candidates (empty texts count as absent).
std::filesystem::path chooseProgramHome(const HomeCandidates& candidates);

// Applies the rule to this process: its arguments, its environment and its executable.
std::filesystem::path programHome(int argc, char** argv, const std::filesystem::path& fallback);

// The value of "--home DIR" or "--home=DIR" among the arguments, when given.
std::optional<std::string> homeOption(const std::vector<std::string>& arguments);

// The folder of the running executable (from /proc/self/exe).
std::filesystem::path executableFolder();

} // namespace varnel
