#include "common/TextLog.h"

#include <fstream>

namespace varnel {

TextLog::TextLog(std::filesystem::path file) : m_file(std::move(file)) {}

void TextLog::add(std::string line)
{
    m_lines.push_back(std::move(line));
    m_fileInStep = m_fileInStep ? appendLast() : rewrite();
}

bool TextLog::appendLast()
{
    std::ofstream out(m_file, std::ios::binary | std::ios::app);
    out << m_lines.back() << "\r\n";
    out.flush();
    return out.good() || rewrite();
}

bool TextLog::rewrite()
{
    std::ofstream out(m_file, std::ios::binary | std::ios::trunc);
    for (const std::string& line : m_lines)
        out << line << "\r\n";
    out.flush();
    return out.good();
}

} // namespace varnel
