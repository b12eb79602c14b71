#pragma once
// The command-line options of a program: "--name" switches and "--name VALUE" pairs, looked up by
// name anywhere after the program's own name. The programs' mains read their options through it.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace varnel {

class ProgramOptions {
public:
    // The arguments after argv[0].
    ProgramOptions(int argc, char** argv);
    explicit ProgramOptions(std::vector<std::string> arguments);

    // Whether `name` stands among the arguments.
    bool has(std::string_view name) const;
    // The argument after the first `name` that has one; nothing when `name` is absent or last.
    std::optional<std::string> value(std::string_view name) const;

private:
    std::vector<std::string> arguments;
};

} // namespace varnel
