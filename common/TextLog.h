#pragma once
// A log kept as a list of text lines and mirrored to one file (CR LF line ends): the first line
// replaces the file, later lines are appended. When a write fails, the next line rewrites the
// whole file from the list, so the file catches up once it can be written again.
// Write failures never reach the caller: a log must not stop the program that keeps it. The file
// is written only when it is a regular file of its own: a link or a FIFO under its name is
// refused (said once on standard error) and left as it is.
#include <filesystem>
#include <string>
#include <vector>

namespace varnel {

class TextLog {
public:
    explicit TextLog(std::filesystem::path file);

    void add(std::string line);
    const std::vector<std::string>& lines() const { return m_lines; }
    const std::filesystem::path& file() const { return m_file; }

private:
    bool appendLast();
    bool rewrite();
    bool write(int flags, const std::string& bytes);

    std::filesystem::path m_file;
    std::vector<std::string> m_lines;
    bool m_fileInStep = false;
    bool m_warned = false;
};

} // namespace varnel
