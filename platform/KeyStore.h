#pragma once
// The stand-in for the Windows registry: keys such as
// "HKEY_LOCAL_MACHINE\SOFTWARE\RADEVEZIZU\TABLARO\TEACHER\ENVIRO" are folders below a root folder
// (names compared without regard to case, as the registry does), and each key's values live in
// the file "values.ini" of its folder: strings in section REG_SZ, 32-bit integers in REG_DWORD.
// save() replaces the file atomically, so a crash never leaves half a key.
#include "common/IniFile.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace varnel {

class KeyStore {
public:
    explicit KeyStore(std::filesystem::path root);

    class Key {
    public:
        std::optional<std::string> readString(const std::string& name) const;
        std::optional<std::int32_t> readInteger(const std::string& name) const;
        // Writes change the key in memory; save() puts them on disk. Line breaks in a string
        // become blanks, since a value is one line of the file.
        void writeString(const std::string& name, const std::string& value);
        void writeInteger(const std::string& name, std::int32_t value);
        void deleteValue(const std::string& name);
        // Throws std::runtime_error when the file cannot be written; the old file then stays.
        void save() const;

    private:
        friend class KeyStore;
        explicit Key(std::filesystem::path folder);
        std::filesystem::path folder;
        IniFile values;
    };

    // Opens a key; with `create` its folders are made when missing (throws std::runtime_error when
    // that fails); without it a missing key gives nothing.
    std::optional<Key> open(const std::string& keyPath, bool create) const;

    const std::filesystem::path& root() const { return base; }

private:
    std::filesystem::path base;
};

} // namespace varnel
