#include "common/KvStreamRoutines.h"

#include "common/Blowfish.h"
#include "common/ECorruptFile.h"
#include "common/Lh5Decoder.h"
#include "common/Lh5Encoder.h"

#include <limits>
#include <memory>

namespace varnel {

namespace {

constexpr std::size_t SizePrefixBytes = 4;
constexpr std::size_t CipherBlock = 8;

std::uint32_t loadLittleEndian(const char* bytes)
{
    const auto* p = reinterpret_cast<const std::uint8_t*>(bytes);
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}

void storeLittleEndian(char* p, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<char>(value >> (8 * i));
}

std::unique_ptr<Blowfish> scheduleFor(std::string_view key)
{
    if (key.empty())
        throw FormatError("The cipher key is empty");
    auto cipher = std::make_unique<Blowfish>();
    if (!cipher->SetKey(key))
        return nullptr;
    return cipher;
}

template <typename Transform>
void forEachBlock(std::string& body, Transform transform)
{
    for (std::size_t at = 0; at + CipherBlock <= body.size(); at += CipherBlock) {
        std::uint32_t left = loadLittleEndian(&body[at]);
        std::uint32_t right = loadLittleEndian(&body[at + 4]);
        transform(left, right);
        storeLittleEndian(&body[at], left);
        storeLittleEndian(&body[at + 4], right);
    }
}

} // namespace

namespace {

void appendSizePrefix(std::size_t size, std::string& dest)
{
    if (size > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max()))
        throw FormatError("Data too large to compress: more than 2 GiB");
    const std::size_t at = dest.size();
    dest.resize(at + SizePrefixBytes);
    storeLittleEndian(&dest[at], static_cast<std::uint32_t>(size));
}

} // namespace

void LhCompress(std::string_view source, std::string& dest)
{
    appendSizePrefix(source.size(), dest);
    Lh5Encoder().encode(source, dest);
}

void LhCompress(const LhSource& source, std::size_t size, std::string& dest)
{
    appendSizePrefix(size, dest);
    Lh5Encoder().encode(source, size, dest);
}

void LhDecompress(std::string_view source, std::string& dest, std::size_t maxSize)
{
    if (source.size() < SizePrefixBytes)
        throw ECorruptFile("Compressed file is corrupt");
    const auto size = static_cast<std::int32_t>(loadLittleEndian(source.data()));
    if (size <= 0)
        return;
    if (static_cast<std::size_t>(size) > maxSize)
        throw ECorruptFile("Compressed file is corrupt");
    Lh5Decoder().decode(source.substr(SizePrefixBytes), static_cast<std::size_t>(size), dest);
}

bool BlowfishEncryptStream(std::string& body, std::string_view key)
{
    const auto cipher = scheduleFor(key);
    if (!cipher)
        return false;
    if (body.empty())
        return true;
    const std::size_t pad = CipherBlock - (body.size() + 1) % CipherBlock;
    body.append(pad, '\x01');
    body.push_back(static_cast<char>(pad));
    forEachBlock(body, [&](std::uint32_t& l, std::uint32_t& r) { cipher->encryptBlock(l, r); });
    return true;
}

void BlowfishDecryptStream(std::string& body, std::string_view key)
{
    const auto cipher = scheduleFor(key);
    if (!cipher || body.empty())
        return;
    forEachBlock(body, [&](std::uint32_t& l, std::uint32_t& r) { cipher->decryptBlock(l, r); });
    const std::size_t pad = static_cast<std::uint8_t>(body.back());
    if (pad < 1 || pad > CipherBlock || pad + 1 > body.size())
        throw FormatError("Bad padding in an enciphered body");
    body.resize(body.size() - pad - 1);
}

} // namespace varnel
