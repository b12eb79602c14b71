#pragma once
// INI files with Windows semantics: sections and keys compared without regard to (ASCII) case,
// the first match wins, order, comments and unknown keys kept when a file is rewritten, CR LF
// line ends, no escaping (a backslash is an ordinary character).
//
// Sections and keys are found through indexes by their lower-case names, so reading a file and
// looking up its keys is linear in its size however many sections it holds. A line longer than
// `MaxLineLength` is no setting of this system: it is skipped (and counted) and never held whole.
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace varnel {

class IniFile {
public:
    static constexpr std::size_t MaxLineLength = 64 * 1024;

    IniFile() = default;
    // Parses INI text; lines that are neither section headers nor key=value pairs are kept as
    // they are, lines longer than MaxLineLength are skipped. Never fails.
    static IniFile parse(std::string_view text);
    // Reads a file piece by piece, as `parse`; a missing or unreadable file gives an empty
    // document (the defaults apply).
    static IniFile load(const std::filesystem::path& path);
    // The lines longer than MaxLineLength that the reading skipped.
    std::size_t skippedLines() const { return skippedLines_; }

    std::optional<std::string> value(std::string_view section, std::string_view key) const;
    std::string readString(std::string_view section, std::string_view key, std::string_view fallback) const;
    // A value that is not a decimal integer (or is missing) gives `fallback`.
    int readInteger(std::string_view section, std::string_view key, int fallback) const;
    // An integer other than 0 is true, 0 is false; anything else gives `fallback`.
    bool readBool(std::string_view section, std::string_view key, bool fallback) const;

    // Line breaks in `value` are written as blanks: the format cannot hold them.
    void writeString(std::string_view section, std::string_view key, std::string_view value);
    void writeInteger(std::string_view section, std::string_view key, int value);
    // Booleans are written as "1" and "0".
    void writeBool(std::string_view section, std::string_view key, bool value);
    void deleteKey(std::string_view section, std::string_view key);
    void eraseSection(std::string_view section);

    bool hasSection(std::string_view section) const;
    std::vector<std::string> sectionNames() const;
    std::vector<std::string> keyNames(std::string_view section) const;

    // The document as text with CR LF line ends.
    std::string text() const;
    // Writes the document to a temporary file and renames it over `path`. Throws std::runtime_error.
    void save(const std::filesystem::path& path, unsigned mode = 0666) const;

    // Parses a decimal integer with an optional sign, as the settings readers accept it.
    static std::optional<int> parseInteger(std::string_view text);

private:
    struct Line {
        std::string raw;     // the line as read, for lines kept verbatim
        std::string key;     // set for key=value lines
        std::string value;
        bool isEntry = false;
    };
    struct Section {
        std::string name;
        std::vector<Line> lines;
        // Lower-case key -> index of its first entry line.
        std::unordered_map<std::string, std::size_t> keys;

        const Line* entry(std::string_view key) const;
        Line* entry(std::string_view key);
        void append(Line line);
        void reindex();
    };
    class Reader;

    const Section* findSection(std::string_view name) const;
    Section& sectionForWriting(std::string_view name);
    Section& addSection(std::string name);
    void reindexSections();

    std::vector<Line> preamble_; // lines before the first section header
    std::vector<Section> sections_;
    // Lower-case section name -> index of its first section.
    std::unordered_map<std::string, std::size_t> sectionIndex_;
    std::size_t skippedLines_ = 0;
};

} // namespace varnel
