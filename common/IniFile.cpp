#include "common/IniFile.h"

#include "common/AtomicFile.h"

#include <algorithm>
#include <charconv>

namespace varnel {

namespace {

bool sameName(std::string_view a, std::string_view b)
{
    const auto lower = [](unsigned char c) { return c >= 'A' && c <= 'Z' ? c + 32 : c; };
    return a.size() == b.size()
        && std::equal(a.begin(), a.end(), b.begin(), [&](char x, char y) { return lower(x) == lower(y); });
}

std::string_view trimmed(std::string_view text)
{
    const auto isSpace = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
    while (!text.empty() && isSpace(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isSpace(text.back()))
        text.remove_suffix(1);
    return text;
}

} // namespace

IniFile IniFile::parse(std::string_view text)
{
    IniFile ini;
    std::vector<Line>* current = &ini.preamble_;
    while (!text.empty()) {
        const std::size_t lf = text.find('\n');
        std::string_view raw = text.substr(0, lf);
        text = lf == std::string_view::npos ? std::string_view() : text.substr(lf + 1);
        if (!raw.empty() && raw.back() == '\r')
            raw.remove_suffix(1);

        const std::string_view content = trimmed(raw);
        if (content.size() >= 2 && content.front() == '[' && content.find(']') != std::string_view::npos) {
            const std::string_view name = trimmed(content.substr(1, content.find(']') - 1));
            ini.sections_.push_back(Section{std::string(name), {}});
            current = &ini.sections_.back().lines;
            continue;
        }
        Line line;
        line.raw = std::string(raw);
        const std::size_t equals = content.find('=');
        if (equals != std::string_view::npos && equals > 0 && content.front() != ';') {
            line.isEntry = true;
            line.key = std::string(trimmed(content.substr(0, equals)));
            line.value = std::string(trimmed(content.substr(equals + 1)));
        }
        current->push_back(std::move(line));
    }
    return ini;
}

IniFile IniFile::load(const std::filesystem::path& path)
{
    try {
        return parse(readWholeFile(path));
    } catch (const std::exception&) {
        return IniFile();
    }
}

const IniFile::Section* IniFile::findSection(std::string_view name) const
{
    for (const Section& section : sections_)
        if (sameName(section.name, name))
            return &section;
    return nullptr;
}

IniFile::Section& IniFile::sectionForWriting(std::string_view name)
{
    for (Section& section : sections_)
        if (sameName(section.name, name))
            return section;
    return sections_.emplace_back(Section{std::string(name), {}});
}

std::optional<std::string> IniFile::value(std::string_view section, std::string_view key) const
{
    const Section* found = findSection(section);
    if (!found)
        return std::nullopt;
    for (const Line& line : found->lines)
        if (line.isEntry && sameName(line.key, key))
            return line.value;
    return std::nullopt;
}

std::string IniFile::readString(std::string_view section, std::string_view key, std::string_view fallback) const
{
    const std::optional<std::string> found = value(section, key);
    return found ? *found : std::string(fallback);
}

std::optional<int> IniFile::parseInteger(std::string_view text)
{
    text = trimmed(text);
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    int number = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    if (text.empty() || error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return number;
}

int IniFile::readInteger(std::string_view section, std::string_view key, int fallback) const
{
    const std::optional<std::string> found = value(section, key);
    const std::optional<int> number = found ? parseInteger(*found) : std::nullopt;
    return number ? *number : fallback;
}

bool IniFile::readBool(std::string_view section, std::string_view key, bool fallback) const
{
    const std::optional<std::string> found = value(section, key);
    const std::optional<int> number = found ? parseInteger(*found) : std::nullopt;
    return number ? *number != 0 : fallback;
}

void IniFile::writeString(std::string_view section, std::string_view key, std::string_view rawValue)
{
    // A line break inside a value would end the line and let the rest of the value become
    // keys or sections of its own; the file has no escaping, so line breaks become blanks.
    std::string value(rawValue);
    std::replace_if(value.begin(), value.end(), [](char c) { return c == '\r' || c == '\n'; }, ' ');
    Section& target = sectionForWriting(section);
    for (Line& line : target.lines) {
        if (line.isEntry && sameName(line.key, key)) {
            line.value = value;
            line.raw.clear();
            return;
        }
    }
    // New keys go after the last entry, so blank lines that close a section stay at its end.
    auto insertAt = target.lines.end();
    while (insertAt != target.lines.begin() && !std::prev(insertAt)->isEntry && trimmed(std::prev(insertAt)->raw).empty())
        --insertAt;
    target.lines.insert(insertAt, Line{{}, std::string(key), std::move(value), true});
}

void IniFile::writeInteger(std::string_view section, std::string_view key, int value)
{
    writeString(section, key, std::to_string(value));
}

void IniFile::writeBool(std::string_view section, std::string_view key, bool value)
{
    writeString(section, key, value ? "1" : "0");
}

void IniFile::deleteKey(std::string_view section, std::string_view key)
{
    for (Section& target : sections_) {
        if (!sameName(target.name, section))
            continue;
        auto& lines = target.lines;
        const auto match = std::find_if(lines.begin(), lines.end(), [&](const Line& line) { return line.isEntry && sameName(line.key, key); });
        if (match != lines.end())
            lines.erase(match);
        return;
    }
}

void IniFile::eraseSection(std::string_view section)
{
    std::erase_if(sections_, [&](const Section& s) { return sameName(s.name, section); });
}

bool IniFile::hasSection(std::string_view section) const
{
    return findSection(section) != nullptr;
}

std::vector<std::string> IniFile::sectionNames() const
{
    std::vector<std::string> names;
    for (const Section& section : sections_)
        names.push_back(section.name);
    return names;
}

std::vector<std::string> IniFile::keyNames(std::string_view section) const
{
    std::vector<std::string> names;
    if (const Section* found = findSection(section))
        for (const Line& line : found->lines)
            if (line.isEntry)
                names.push_back(line.key);
    return names;
}

std::string IniFile::text() const
{
    std::string out;
    const auto appendLines = [&](const std::vector<Line>& lines) {
        for (const Line& line : lines) {
            out += line.isEntry && line.raw.empty() ? line.key + "=" + line.value : line.raw;
            out += "\r\n";
        }
    };
    appendLines(preamble_);
    for (const Section& section : sections_) {
        out += "[" + section.name + "]\r\n";
        appendLines(section.lines);
    }
    return out;
}

void IniFile::save(const std::filesystem::path& path, unsigned mode) const
{
    writeFileAtomically(path, text(), mode);
}

} // namespace varnel
