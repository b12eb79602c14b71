#include "platform/KeyStore.h"

#include "platform/FileNameResolver.h"

#include <stdexcept>
#include <system_error>

namespace varnel {

namespace {

constexpr const char* ValuesFile = "values.ini";
constexpr const char* StringSection = "REG_SZ";
constexpr const char* IntegerSection = "REG_DWORD";

} // namespace

KeyStore::KeyStore(std::filesystem::path root) : base(std::move(root)) {}

std::optional<KeyStore::Key> KeyStore::open(const std::string& keyPath, bool create) const
{
    std::filesystem::path folder = base;
    std::size_t start = 0;
    while (start <= keyPath.size()) {
        std::size_t end = keyPath.find('\\', start);
        if (end == std::string::npos)
            end = keyPath.size();
        const std::string part = keyPath.substr(start, end - start);
        start = end + 1;
        if (part.empty())
            continue;
        if (part == "." || part == ".." || part.find('/') != std::string::npos)
            throw std::runtime_error("invalid registry key name: " + keyPath);
        folder = resolveFileName(folder, part);
    }
    std::error_code error;
    if (!std::filesystem::is_directory(folder, error)) {
        if (!create)
            return std::nullopt;
        std::filesystem::create_directories(folder, error);
        if (error)
            throw std::runtime_error("cannot create registry key " + keyPath + ": " + error.message());
    }
    return Key(folder);
}

KeyStore::Key::Key(std::filesystem::path keyFolder)
    : folder(std::move(keyFolder)), values(IniFile::load(folder / ValuesFile))
{
}

std::optional<std::string> KeyStore::Key::readString(const std::string& name) const
{
    return values.value(StringSection, name);
}

std::optional<std::int32_t> KeyStore::Key::readInteger(const std::string& name) const
{
    const auto text = values.value(IntegerSection, name);
    return text ? IniFile::parseInteger(*text) : std::nullopt;
}

void KeyStore::Key::writeString(const std::string& name, const std::string& value)
{
    values.deleteKey(IntegerSection, name);
    std::string oneLine = value;
    for (char& c : oneLine)
        if (c == '\r' || c == '\n')
            c = ' ';
    values.writeString(StringSection, name, oneLine);
}

void KeyStore::Key::writeInteger(const std::string& name, std::int32_t value)
{
    values.deleteKey(StringSection, name);
    values.writeInteger(IntegerSection, name, value);
}

void KeyStore::Key::deleteValue(const std::string& name)
{
    values.deleteKey(StringSection, name);
    values.deleteKey(IntegerSection, name);
}

void KeyStore::Key::save() const
{
    values.save(folder / ValuesFile);
}

} // namespace varnel
