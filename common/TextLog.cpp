#include "common/TextLog.h"

#include "common/AtomicFile.h"

#include <cerrno>
#include <fcntl.h>
#include <iostream>
#include <stdexcept>
#include <unistd.h>

namespace varnel {

namespace {

bool writeAll(int fd, const std::string& bytes)
{
    for (std::size_t done = 0; done < bytes.size();) {
        const ssize_t written = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        done += static_cast<std::size_t>(written);
    }
    return true;
}

} // namespace

TextLog::TextLog(std::filesystem::path file) : m_file(std::move(file)) {}

void TextLog::add(std::string line)
{
    m_lines.push_back(std::move(line));
    m_fileInStep = m_fileInStep ? appendLast() : rewrite();
}

bool TextLog::appendLast()
{
    return write(O_APPEND, m_lines.back() + "\r\n") || rewrite();
}

bool TextLog::rewrite()
{
    std::string text;
    for (const std::string& line : m_lines)
        text += line + "\r\n";
    return write(O_TRUNC, text);
}

bool TextLog::write(int flags, const std::string& bytes)
{
    // The log's folder may be one that others change: a link or a FIFO put under its name is
    // refused, never followed or waited on.
    int fd = -1;
    try {
        fd = openPlainFile(m_file, O_WRONLY | O_CREAT | flags);
    } catch (const std::runtime_error& error) {
        if (!m_warned)
            std::cerr << error.what() << '\n';
        m_warned = true;
        return false;
    }
    const bool written = writeAll(fd, bytes);
    return ::close(fd) == 0 && written;
}

} // namespace varnel
