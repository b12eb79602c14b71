#include "common/Cp1252Collation.h"

#include <algorithm>
#include <array>
#include <cstdint>

namespace varnel {

namespace {

// Second-level weights: the plain character first, then its marked forms.
enum Accent : std::uint8_t {
    Plain, Acute, Grave, Circumflex, Tilde, Diaeresis, Ring, Cedilla, Stroke, Caron, Hook, Eth,
    Ligature, Raised, // æ, œ, ß; superscript digits, ª and º
};

enum class Kind { Other, Digit, Letter };

// What a byte stands for: a digit or a letter (rank 0..25 for a..z, 26 for þ, 27 for µ), an
// accent, and for ß, æ and œ the letter that follows in its expansion.
struct Reading {
    Kind kind = Kind::Other;
    int rank = 0;
    Accent accent = Plain;
    int expansion = -1;
};

constexpr int letter(char c) { return c - 'a'; }

constexpr Reading readingOf(unsigned char c)
{
    const auto l = [](char base, Accent accent = Plain, int expansion = -1) {
        return Reading{Kind::Letter, letter(base), accent, expansion};
    };
    if (c >= '0' && c <= '9')
        return {Kind::Digit, c - '0'};
    if (c >= 'a' && c <= 'z')
        return l(char(c));
    if (c >= 'A' && c <= 'Z')
        return l(char(c + 32));
    // The accented capitals 0xC0..0xDE share the reading of their small letters 0xE0..0xFE.
    if (c >= 0xC0 && c <= 0xDE && c != 0xD7)
        c = static_cast<unsigned char>(c + 0x20);
    switch (c) {
    case 0x83: return l('f', Hook);
    case 0x8A: case 0x9A: return l('s', Caron);
    case 0x8C: case 0x9C: return l('o', Ligature, letter('e'));
    case 0x8E: case 0x9E: return l('z', Caron);
    case 0x9F: case 0xFF: return l('y', Diaeresis);
    case 0xAA: return l('a', Raised);
    case 0xBA: return l('o', Raised);
    case 0xB9: return {Kind::Digit, 1, Raised};
    case 0xB2: return {Kind::Digit, 2, Raised};
    case 0xB3: return {Kind::Digit, 3, Raised};
    case 0xB5: return {Kind::Letter, 27};
    case 0xDF: return l('s', Ligature, letter('s'));
    case 0xE0: return l('a', Grave);
    case 0xE1: return l('a', Acute);
    case 0xE2: return l('a', Circumflex);
    case 0xE3: return l('a', Tilde);
    case 0xE4: return l('a', Diaeresis);
    case 0xE5: return l('a', Ring);
    case 0xE6: return l('a', Ligature, letter('e'));
    case 0xE7: return l('c', Cedilla);
    case 0xE8: return l('e', Grave);
    case 0xE9: return l('e', Acute);
    case 0xEA: return l('e', Circumflex);
    case 0xEB: return l('e', Diaeresis);
    case 0xEC: return l('i', Grave);
    case 0xED: return l('i', Acute);
    case 0xEE: return l('i', Circumflex);
    case 0xEF: return l('i', Diaeresis);
    case 0xF0: return l('d', Eth);
    case 0xF1: return l('n', Tilde);
    case 0xF2: return l('o', Grave);
    case 0xF3: return l('o', Acute);
    case 0xF4: return l('o', Circumflex);
    case 0xF5: return l('o', Tilde);
    case 0xF6: return l('o', Diaeresis);
    case 0xF8: return l('o', Stroke);
    case 0xF9: return l('u', Grave);
    case 0xFA: return l('u', Acute);
    case 0xFB: return l('u', Circumflex);
    case 0xFC: return l('u', Diaeresis);
    case 0xFD: return l('y', Acute);
    case 0xFE: return {Kind::Letter, 26};
    default: return {};
    }
}

struct Element {
    std::uint16_t primary = 0; // 0: no element
    std::uint8_t secondary = 0;
};

struct Weights {
    Element first, second;
};

constexpr std::uint16_t FirstSymbol = 0x40;
constexpr std::uint16_t FirstDigit = 0x100;
constexpr std::uint16_t FirstLetter = 0x110;

constexpr std::array<Weights, 256> makeTable()
{
    std::array<Weights, 256> table{};
    std::uint16_t symbol = FirstSymbol;
    for (int c = 0; c < 256; ++c) {
        const Reading reading = readingOf(static_cast<unsigned char>(c));
        Weights& w = table[std::size_t(c)];
        switch (reading.kind) {
        case Kind::Other:
            // Control characters first, then the other characters in code-page order.
            w.first.primary = c < 0x20 ? std::uint16_t(c + 1) : symbol++;
            break;
        case Kind::Digit:
            w.first = {std::uint16_t(FirstDigit + reading.rank), reading.accent};
            break;
        case Kind::Letter:
            w.first = {std::uint16_t(FirstLetter + reading.rank), reading.accent};
            if (reading.expansion >= 0)
                w.second = {std::uint16_t(FirstLetter + reading.expansion), reading.accent};
            break;
        }
    }
    return table;
}

constexpr std::array<Weights, 256> table = makeTable();
static_assert(table[0xF7].first.primary < FirstDigit, "every symbol sorts before the digits");

// The collation elements of a name, one or two per byte.
class Elements {
public:
    explicit Elements(std::string_view text) : text_(text) {}

    bool next(Element& element)
    {
        if (at_ == text_.size())
            return false;
        const Weights& w = table[static_cast<unsigned char>(text_[at_])];
        if (!inSecond_ && w.second.primary) {
            inSecond_ = true; // an expansion: its second letter comes next
            element = w.first;
            return true;
        }
        element = inSecond_ ? w.second : w.first;
        inSecond_ = false;
        ++at_;
        return true;
    }

private:
    std::string_view text_;
    std::size_t at_ = 0;
    bool inSecond_ = false;
};

template <typename Weight>
int compareLevel(std::string_view a, std::string_view b, Weight weight)
{
    Elements x(a), y(b);
    Element ex, ey;
    for (;;) {
        const bool hasX = x.next(ex);
        const bool hasY = y.next(ey);
        if (!hasX || !hasY)
            return int(hasX) - int(hasY);
        if (const int d = int(weight(ex)) - int(weight(ey)))
            return d;
    }
}

} // namespace

unsigned char foldCp1252Case(unsigned char c)
{
    if ((c >= 'A' && c <= 'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7))
        return static_cast<unsigned char>(c + 0x20);
    switch (c) {
    case 0x8A: return 0x9A; // S caron
    case 0x8C: return 0x9C; // OE
    case 0x8E: return 0x9E; // Z caron
    case 0x9F: return 0xFF; // Y diaeresis
    default: return c;
    }
}

int compareCp1252Text(std::string_view a, std::string_view b)
{
    if (const int d = compareLevel(a, b, [](const Element& e) { return e.primary; }))
        return d;
    if (const int d = compareLevel(a, b, [](const Element& e) { return e.secondary; }))
        return d;
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        const int x = foldCp1252Case(static_cast<unsigned char>(a[i]));
        const int y = foldCp1252Case(static_cast<unsigned char>(b[i]));
        if (x != y)
            return x - y;
    }
    return a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
}

} // namespace varnel
