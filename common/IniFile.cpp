#include "common/IniFile.h"

#include "common/AtomicFile.h"

#include <algorithm>
#include <charconv>
#include <utility>

namespace varnel {

namespace {

bool sameName(std::string_view a, std::string_view b)
{
    const auto lower = [](unsigned char c) { return c >= 'A' && c <= 'Z' ? c + 32 : c; };
    return a.size() == b.size()
        && std::equal(a.begin(), a.end(), b.begin(), [&](char x, char y) { return lower(x) == lower(y); });
}

std::string lowerCase(std::string_view text)
{
    std::string lower(text);
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c + 32);
    return lower;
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

// Takes the text piece by piece and hands on each whole line; a line longer than the cap is
// dropped as it comes, so no more than the cap is ever held of it.
class IniFile::Reader {
public:
    explicit Reader(IniFile& ini) : ini_(ini) {}

    void feed(std::string_view text)
    {
        while (!text.empty()) {
            const std::size_t lf = text.find('\n');
            const std::string_view piece = text.substr(0, lf);
            if (!overlong_) {
                if (line_.size() + piece.size() > MaxLineLength + 1) { // the cap and a CR
                    overlong_ = true;
                    line_.clear();
                    line_.shrink_to_fit();
                } else {
                    line_ += piece;
                }
            }
            if (lf == std::string_view::npos)
                return;
            endLine();
            text.remove_prefix(lf + 1);
        }
    }

    void finish()
    {
        if (!line_.empty() || overlong_)
            endLine();
    }

private:
    void endLine()
    {
        if (overlong_)
            ++ini_.skippedLines_;
        else
            take(line_);
        line_.clear();
        overlong_ = false;
    }

    void take(std::string_view raw)
    {
        if (!raw.empty() && raw.back() == '\r')
            raw.remove_suffix(1);
        const std::string_view content = trimmed(raw);
        if (content.size() >= 2 && content.front() == '[' && content.find(']') != std::string_view::npos) {
            ini_.addSection(std::string(trimmed(content.substr(1, content.find(']') - 1))));
            return;
        }
        Line line;
        line.raw = std::string(raw);
        const std::size_t equals = content.find('=');
        if (equals != std::string_view::npos && equals > 0 && content.front() != ';') {
            line.isEntry = true;
            line.key = std::string(trimmed(content.substr(0, equals)));
            line.value = std::string(trimmed(content.substr(equals + 1)));
        }
        if (ini_.sections_.empty())
            ini_.preamble_.push_back(std::move(line));
        else
            ini_.sections_.back().append(std::move(line));
    }

    IniFile& ini_;
    std::string line_;
    bool overlong_ = false;
};

IniFile IniFile::parse(std::string_view text)
{
    IniFile ini;
    Reader reader(ini);
    reader.feed(text);
    reader.finish();
    return ini;
}

IniFile IniFile::load(const std::filesystem::path& path)
{
    try {
        IniFile ini;
        Reader reader(ini);
        FileReader file(path);
        std::string buffer(64 * 1024, '\0');
        while (const std::size_t got = file.read(buffer.data(), buffer.size()))
            reader.feed(std::string_view(buffer.data(), got));
        reader.finish();
        return ini;
    } catch (const std::exception&) {
        return IniFile();
    }
}

const IniFile::Line* IniFile::Section::entry(std::string_view key) const
{
    const auto found = keys.find(lowerCase(key));
    return found == keys.end() ? nullptr : &lines[found->second];
}

IniFile::Line* IniFile::Section::entry(std::string_view key)
{
    return const_cast<Line*>(std::as_const(*this).entry(key));
}

void IniFile::Section::append(Line line)
{
    if (line.isEntry)
        keys.try_emplace(lowerCase(line.key), lines.size());
    lines.push_back(std::move(line));
}

void IniFile::Section::reindex()
{
    keys.clear();
    for (std::size_t i = 0; i < lines.size(); ++i)
        if (lines[i].isEntry)
            keys.try_emplace(lowerCase(lines[i].key), i);
}

IniFile::Section& IniFile::addSection(std::string name)
{
    sectionIndex_.try_emplace(lowerCase(name), sections_.size());
    return sections_.emplace_back(Section{std::move(name), {}, {}});
}

void IniFile::reindexSections()
{
    sectionIndex_.clear();
    for (std::size_t i = 0; i < sections_.size(); ++i)
        sectionIndex_.try_emplace(lowerCase(sections_[i].name), i);
}

const IniFile::Section* IniFile::findSection(std::string_view name) const
{
    const auto found = sectionIndex_.find(lowerCase(name));
    return found == sectionIndex_.end() ? nullptr : &sections_[found->second];
}

IniFile::Section& IniFile::sectionForWriting(std::string_view name)
{
    if (const Section* found = findSection(name))
        return sections_[static_cast<std::size_t>(found - sections_.data())];
    return addSection(std::string(name));
}

std::optional<std::string> IniFile::value(std::string_view section, std::string_view key) const
{
    const Section* found = findSection(section);
    const Line* line = found ? found->entry(key) : nullptr;
    if (!line)
        return std::nullopt;
    return line->value;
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
    if (Line* line = target.entry(key)) {
        line->value = value;
        line->raw.clear();
        return;
    }
    // New keys go after the last entry, so blank lines that close a section stay at its end.
    auto insertAt = target.lines.end();
    while (insertAt != target.lines.begin() && !std::prev(insertAt)->isEntry && trimmed(std::prev(insertAt)->raw).empty())
        --insertAt;
    if (insertAt == target.lines.end()) {
        target.append(Line{{}, std::string(key), std::move(value), true});
        return;
    }
    target.lines.insert(insertAt, Line{{}, std::string(key), std::move(value), true});
    target.reindex();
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
    const Section* found = findSection(section);
    if (!found)
        return;
    Section& target = sections_[static_cast<std::size_t>(found - sections_.data())];
    if (const Line* line = target.entry(key)) {
        target.lines.erase(target.lines.begin() + (line - target.lines.data()));
        target.reindex();
    }
}

void IniFile::eraseSection(std::string_view section)
{
    if (std::erase_if(sections_, [&](const Section& s) { return sameName(s.name, section); }) != 0)
        reindexSections();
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
