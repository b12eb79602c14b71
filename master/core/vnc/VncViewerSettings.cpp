#include "master/core/vnc/VncViewerSettings.h"

#include "master/core/Logging.h"

#include "common/IniFile.h"
#include "platform/SecretFile.h"

#include <QByteArray>

#include <array>
#include <filesystem>
#include <sys/stat.h>

namespace varnel::master {

namespace {

using Settings = VncViewerSettings;

struct BoolKey {
    const char* key;
    bool Settings::*member;
};
// A value outside [min, max] (the settings dialog's own ranges) is taken as missing: the key
// keeps its default.
struct IntKey {
    const char* key;
    int Settings::*member;
    int min;
    int max;
};

// Every Boolean and integer key with its member; the defaults are the members' initial values.
constexpr std::array<BoolKey, 9> BoolKeys{{
    {"Shared", &Settings::Shared},
    {"Compession", &Settings::Compession},
    {"Keys", &Settings::Keys},
    {"Mouse", &Settings::Mouse},
    {"Local", &Settings::Local},
    {"Server", &Settings::Server},
    {"Bell", &Settings::Bell},
    {"Drawing", &Settings::Drawing},
    {"Frames", &Settings::Frames},
}};
constexpr std::array<IntKey, 4> IntKeys{{
    {"colordepth", &Settings::colordepth, 0, 2},
    {"ScrollDelay", &Settings::ScrollDelay, 100, 1'000'000},
    {"FramesDelay", &Settings::FramesDelay, 0, 99'999'999},
    {"Port", &Settings::Port, 1, 65'535},
}};

// A fixed key stream: the stored form is not readable at a glance, nothing more.
constexpr std::array<unsigned char, 16> ObfuscationKey{0x5A, 0x17, 0xC3, 0x8E, 0x21, 0x64, 0xF0, 0x3B,
                                                       0x9D, 0x42, 0xE8, 0x0C, 0x76, 0xB5, 0x1F, 0xA9};

QByteArray xorWithKey(QByteArray bytes)
{
    for (qsizetype i = 0; i < bytes.size(); ++i)
        bytes[i] = char(static_cast<unsigned char>(bytes[i]) ^ ObfuscationKey[std::size_t(i) % ObfuscationKey.size()]);
    return bytes;
}

std::filesystem::path toPath(const QString& path)
{
    return std::filesystem::path(path.toStdString());
}

} // namespace

VncViewerSettings VncViewerSettings::read(const QString& path)
{
    const IniFile ini = IniFile::load(toPath(path));
    Settings settings;
    if (const auto value = ini.value(Section, "coedc"))
        settings.coedc = IniFile::parseInteger(*value);
    for (const BoolKey& entry : BoolKeys)
        settings.*entry.member = ini.readBool(Section, entry.key, settings.*entry.member);
    for (const IntKey& entry : IntKeys) {
        const int value = ini.readInteger(Section, entry.key, settings.*entry.member);
        if (value >= entry.min && value <= entry.max)
            settings.*entry.member = value;
    }
    if (ini.skippedLines() > 0)
        qCWarning(masterLog) << path << "holds" << ini.skippedLines() << "overlong lines, which were skipped";
    const QString stored = QString::fromStdString(ini.readString(Section, "PASSWORD", ""));
    settings.PASSWORD = revealPassword(stored, &settings.passwordDamaged);
    if (!stored.isEmpty()) {
        if (secretFileIsOpen(toPath(path)))
            qCWarning(masterLog) << path << "holds the VNC password and others may read it (chmod 600)";
    }
    return settings;
}

void VncViewerSettings::write(const QString& path) const
{
    IniFile ini = IniFile::load(toPath(path));
    if (coedc) // without one the file's own value (or none: Tight first) stays
        ini.writeInteger(Section, "coedc", *coedc);
    for (const BoolKey& entry : BoolKeys)
        ini.writeBool(Section, entry.key, this->*entry.member);
    for (const IntKey& entry : IntKeys)
        ini.writeInteger(Section, entry.key, this->*entry.member);
    ini.writeString(Section, "PASSWORD", protectPassword(PASSWORD).toStdString());
    ini.save(toPath(path), secretFileMode(std::filesystem::absolute(toPath(path)).parent_path()));
}

std::optional<int> VncViewerSettings::primaryEncoding() const
{
    // The codec list's order against the RFB encoding numbers.
    static constexpr std::array<int, 5> Encodings{5, 4, 2, 0, 1};
    if (!coedc || *coedc < 0 || *coedc >= int(Encodings.size()))
        return std::nullopt;
    return Encodings[std::size_t(*coedc)];
}

int VncViewerSettings::bitsPerPixel() const
{
    switch (colordepth) {
    case 0: return 8;
    case 1: return 16;
    default: return 32;
    }
}

QString VncViewerSettings::protectPassword(const QString& password)
{
    if (password.isEmpty())
        return {};
    return QString::fromLatin1(ProtectedMarker)
        + QString::fromLatin1(xorWithKey(password.toUtf8()).toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

QString VncViewerSettings::revealPassword(const QString& stored, bool* damaged)
{
    if (damaged)
        *damaged = false;
    const QString marker = QString::fromLatin1(ProtectedMarker);
    if (!stored.startsWith(marker))
        return stored;
    const auto decoded = QByteArray::fromBase64Encoding(stored.mid(marker.size()).toLatin1(),
                                                        QByteArray::Base64UrlEncoding | QByteArray::AbortOnBase64DecodingErrors);
    const QByteArray clear = decoded ? xorWithKey(*decoded) : QByteArray();
    const QString password = QString::fromUtf8(clear);
    if (!decoded || password.toUtf8() != clear || clear.isEmpty()) {
        if (damaged)
            *damaged = true;
        return {};
    }
    return password;
}

} // namespace varnel::master
