#include "common/TKvStreams.h"

#include "common/AtomicFile.h"
#include "common/Cp1252Collation.h"
#include "common/ECorruptFile.h"

#include <algorithm>
#include <array>
#include <limits>
#include <type_traits>
#include <utility>

namespace varnel {

namespace {

constexpr std::string_view Signature{"\x01\x02\x03\x04\x05\x06\x07\x08", 8};
constexpr std::size_t CountOffset = Signature.size();

void appendLittleEndian(TKvStreams::Bytes& out, std::uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.push_back(static_cast<char>(value >> (8 * i)));
}

// Reads the payload from front to back; running past its end throws.
class PayloadReader {
public:
    explicit PayloadReader(std::string_view payload) : payload_(payload) {}

    std::string_view take(std::size_t n)
    {
        if (n > payload_.size() - at_)
            throw ECorruptFile("File is corrupt.");
        const auto part = payload_.substr(at_, n);
        at_ += n;
        return part;
    }

    std::uint32_t takeLittleEndian(int bytes)
    {
        const auto part = take(static_cast<std::size_t>(bytes));
        std::uint32_t value = 0;
        for (int i = bytes - 1; i >= 0; --i)
            value = value << 8 | static_cast<std::uint8_t>(part[static_cast<std::size_t>(i)]);
        return value;
    }

private:
    std::string_view payload_;
    std::size_t at_ = 0;
};

bool hasSignature(std::string_view bytes)
{
    return bytes.substr(0, Signature.size()) == Signature;
}

} // namespace

namespace {

template <typename List>
auto lowerBound(List& entries, std::string_view name)
{
    return std::lower_bound(entries.begin(), entries.end(), name,
                            [](const auto& e, std::string_view n) { return compareCp1252Text(e.name, n) < 0; });
}

} // namespace

TKvStreams::EntryList::const_iterator TKvStreams::find(const EntryList& entries, std::string_view name)
{
    const auto it = lowerBound(entries, name);
    if (it != entries.end() && compareCp1252Text(it->name, name) == 0)
        return it;
    return entries.end();
}

bool TKvStreams::addEntry(EntryList& entries, std::string_view name, Bytes data)
{
    const auto it = lowerBound(entries, name);
    if (it != entries.end() && compareCp1252Text(it->name, name) == 0)
        return false;
    entries.insert(it, Entry{std::string(name), std::move(data)});
    return true;
}

void TKvStreams::AddStream(std::string_view name, Bytes data)
{
    if (name.empty())
        return;
    if (name.size() > MaxNameLength)
        throw FormatError("Stream name longer than 65535 bytes");
    if (find(entries_, name) != entries_.end())
        return;
    addEntry(entries_, name, std::move(data));
}

void TKvStreams::ClearStreams()
{
    entries_.clear();
}

void TKvStreams::GetStream(std::string_view name, Bytes& dest) const
{
    if (name.empty())
        return;
    const auto it = find(entries_, name);
    if (it != entries_.end())
        dest += it->data;
}

std::vector<std::string> TKvStreams::Names() const
{
    std::vector<std::string> names;
    names.reserve(entries_.size());
    for (const auto& e : entries_)
        names.push_back(e.name);
    return names;
}

template <typename Entries>
TKvStreams::Bytes TKvStreams::WriteEntries(Entries&& entries)
{
    constexpr auto maxLength = static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max());
    if (entries.size() > maxLength)
        throw FormatError("Too many streams for one container");
    std::size_t size = Signature.size() + 4;
    for (const auto& e : entries) {
        if (e.name.size() > MaxNameLength)
            throw FormatError("Stream name longer than 65535 bytes");
        const std::size_t entrySize = 2 + e.name.size() + 4 + e.data.size();
        if (e.data.size() > maxLength || size + entrySize > maxLength)
            throw FormatError("Stream too large for a container: more than 2 GiB");
        size += entrySize;
    }
    Bytes payload;
    payload.reserve(size); // grown once: doubling would hold the old and the new buffer at once
    payload += Signature;
    appendLittleEndian(payload, static_cast<std::uint32_t>(entries.size()), 4);
    for (auto& e : entries) {
        appendLittleEndian(payload, static_cast<std::uint32_t>(e.name.size()), 2);
        payload += e.name;
        appendLittleEndian(payload, static_cast<std::uint32_t>(e.data.size()), 4);
        payload += e.data;
        if constexpr (!std::is_const_v<std::remove_reference_t<Entries>>)
            Bytes().swap(e.data);
    }
    return payload;
}

void TKvStreams::SaveToStream(Bytes& dest) const&
{
    SaveBody(WriteEntries(entries_), dest);
}

void TKvStreams::SaveToStream(Bytes& dest) &&
{
    SaveBody(WriteEntries(std::move(entries_)), dest);
    entries_.clear();
}

void TKvStreams::SaveBody(Bytes payload, Bytes& dest) const
{
    const bool encipher = encrypted_ && !key_.empty();
    const char marks[] = {compressed_ ? CompressedMark : PlainMark, encipher ? EncryptedMark : PlainMark};
    if (!encipher && compressed_) {
        // Compressed straight behind the marks: no second copy of the body.
        const std::size_t at = dest.size();
        dest.append(marks, 2);
        try {
            LhCompress(payload, dest);
        } catch (...) {
            dest.resize(at);
            throw;
        }
        return;
    }
    Bytes body;
    if (compressed_)
        LhCompress(payload, body);
    else
        body = std::move(payload);
    if (encipher && !BlowfishEncryptStream(body, key_))
        throw FormatError("The cipher key is weak; choose another key");
    dest.append(marks, 2);
    dest += body;
}

TKvStreams::EntryList TKvStreams::ReadEntries(std::string_view payload)
{
    if (!hasSignature(payload))
        throw ECorruptFile("File is corrupt.");
    PayloadReader reader(payload);
    reader.take(CountOffset);
    const auto count = static_cast<std::int32_t>(reader.takeLittleEndian(4));
    EntryList entries;
    for (std::int32_t i = 0; i < count; ++i) {
        const auto nameLength = reader.takeLittleEndian(2);
        const auto name = reader.take(nameLength);
        const auto dataLength = static_cast<std::int32_t>(reader.takeLittleEndian(4));
        if (dataLength < 0)
            throw ECorruptFile("File is corrupt.");
        const auto data = reader.take(static_cast<std::size_t>(dataLength));
        if (!name.empty() && find(entries, name) == entries.end())
            addEntry(entries, name, Bytes(data));
    }
    return entries;
}

TKvStreams::Bytes TKvStreams::decipheredBody(char cipherMark, std::string_view body, std::string& workingKey)
{
    Bytes result(body);
    if (cipherMark != EncryptedMark)
        return result;
    try {
        if (onAskForKey_)
            workingKey = onAskForKey_(*this);
        BlowfishDecryptStream(result, workingKey);
    } catch (...) {
        RaiseCorrupt();
    }
    return result;
}

void TKvStreams::LoadFromStream(std::string_view source)
{
    std::string workingKey = key_;
    if (source.size() < 2)
        RaiseCorrupt();
    const char compressionMark = source[0];
    const char cipherMark = source[1];
    const Bytes body = decipheredBody(cipherMark, source.substr(2), workingKey);
    EntryList entries;
    try {
        if (compressionMark == CompressedMark) {
            Bytes payload;
            LhDecompress(body, payload, maxPayloadSize_);
            entries = ReadEntries(payload);
        } else {
            entries = ReadEntries(body);
        }
    } catch (const FormatError&) {
        RaiseCorrupt();
    }
    entries_ = std::move(entries);
    key_ = workingKey;
    compressed_ = compressionMark == CompressedMark;
    encrypted_ = cipherMark == EncryptedMark;
}

void TKvStreams::RaiseCorrupt()
{
    if (onCorrupt_)
        onCorrupt_(*this);
    throw ECorruptFile("File is corrupt.");
}

void TKvStreams::SaveToFile(const std::filesystem::path& fileName) const
{
    Bytes bytes;
    SaveToStream(bytes);
    writeFileAtomically(fileName, bytes);
}

void TKvStreams::LoadFromFile(const std::filesystem::path& fileName)
{
    LoadFromStream(readWholeFile(fileName));
}

} // namespace varnel
