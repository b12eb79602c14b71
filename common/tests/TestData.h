#pragma once
// Test helper: deterministic sample data of the kinds the container carries.
#include <cstdint>
#include <random>
#include <string>

namespace varnel::test {

// A Blowfish key whose schedule leaves two equal entries in an S-box.
inline const std::string WeakKey = "weak50582";

inline std::string randomBytes(std::size_t size, unsigned seed)
{
    std::mt19937 gen(seed);
    std::string data(size, '\0');
    for (auto& b : data)
        b = static_cast<char>(gen());
    return data;
}

// Text from a small vocabulary: many matches at all distances.
inline std::string textBytes(std::size_t size, unsigned seed)
{
    static const char* const words[] = {"Klasse", "Raum", "Schüler", "Lehrer", "Profil", "Sperre", "Internet",
                                        "Tastatur", "Bildschirm", "Aufgabe", "Ergebnis", "the", "of", "and",
                                        "stream", "container", "window", "\r\n", ", ", ". "};
    std::mt19937 gen(seed);
    std::string text;
    while (text.size() < size) {
        text += words[gen() % (sizeof words / sizeof *words)];
        text += ' ';
    }
    text.resize(size);
    return text;
}

// Records of mostly small integers: structured binary data.
inline std::string recordBytes(std::size_t size, unsigned seed)
{
    std::mt19937 gen(seed);
    std::string data;
    std::uint32_t counter = 0;
    while (data.size() < size) {
        const std::uint32_t fields[] = {counter++, static_cast<std::uint32_t>(gen() % 100),
                                        static_cast<std::uint32_t>(0x00400000u + (gen() % 16) * 4096), 0};
        for (std::uint32_t f : fields)
            for (int i = 0; i < 4; ++i)
                data.push_back(static_cast<char>(f >> (8 * i)));
    }
    data.resize(size);
    return data;
}

} // namespace varnel::test
