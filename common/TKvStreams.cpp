#include "common/TKvStreams.h"

#include "common/AtomicFile.h"
#include "common/Cp1252Collation.h"
#include "common/ECorruptFile.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>
#include <optional>
#include <stdexcept>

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

bool TKvStreams::addEntry(EntryList& entries, Entry entry)
{
    const auto it = lowerBound(entries, entry.name);
    if (it != entries.end() && compareCp1252Text(it->name, entry.name) == 0)
        return false;
    entries.insert(it, std::move(entry));
    return true;
}

bool TKvStreams::takesNewName(std::string_view name) const
{
    if (name.empty())
        return false;
    if (name.size() > MaxNameLength)
        throw FormatError("Stream name longer than 65535 bytes");
    return find(entries_, name) == entries_.end();
}

void TKvStreams::AddStream(std::string_view name, Bytes data)
{
    if (takesNewName(name))
        addEntry(entries_, Entry{std::string(name), std::move(data), {}, 0});
}

void TKvStreams::AddFileStream(std::string_view name, const std::filesystem::path& file)
{
    if (!takesNewName(name))
        return;
    const FileReader reader(file);
    const auto size = reader.regularSize();
    if (!size)
        throw std::runtime_error("Not a regular file: " + file.string());
    addEntry(entries_, Entry{std::string(name), {}, file, *size});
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
    if (it == entries_.end())
        return;
    if (it->file.empty())
        dest += it->data;
    else
        dest += readWholeFile(it->file);
}

std::vector<std::string> TKvStreams::Names() const
{
    std::vector<std::string> names;
    names.reserve(entries_.size());
    for (const auto& e : entries_)
        names.push_back(e.name);
    return names;
}

std::size_t TKvStreams::PayloadSize(const EntryList& entries)
{
    constexpr auto maxLength = static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max());
    if (entries.size() > maxLength)
        throw FormatError("Too many streams for one container");
    std::size_t size = Signature.size() + 4;
    for (const auto& e : entries) {
        if (e.name.size() > MaxNameLength)
            throw FormatError("Stream name longer than 65535 bytes");
        const std::size_t entrySize = 2 + e.name.size() + 4 + e.size();
        if (e.size() > maxLength || size + entrySize > maxLength)
            throw FormatError("Stream too large for a container: more than 2 GiB");
        size += entrySize;
    }
    return size;
}

// Hands out the payload piece by piece: signature and count, then each entry's name and data, a
// file entry's read from its file as it goes.
class TKvStreams::PayloadSource {
public:
    explicit PayloadSource(const EntryList& entries) : entries_(entries)
    {
        pending_ = Signature;
        appendLittleEndian(pending_, static_cast<std::uint32_t>(entries.size()), 4);
    }

    // After the last byte: ends the last entry, which checks that its file holds no more.
    void finish()
    {
        if (startNextEntry())
            throw FormatError("Stream container payload longer than its entries");
    }

    // Fills up to `room` bytes; fewer only at the payload's end.
    std::size_t read(char* into, std::size_t room)
    {
        std::size_t given = 0;
        while (given < room) {
            if (pendingAt_ < pending_.size()) {
                const std::size_t n = std::min(room - given, pending_.size() - pendingAt_);
                std::memcpy(into + given, pending_.data() + pendingAt_, n);
                pendingAt_ += n;
                given += n;
            } else if (current_ && dataAt_ < current_->size()) {
                given += readData(into + given, room - given);
            } else if (!startNextEntry()) {
                break;
            }
        }
        return given;
    }

private:
    std::size_t readData(char* into, std::size_t room)
    {
        std::size_t n = std::min(room, current_->size() - dataAt_);
        if (file_) {
            n = file_->read(into, n);
            if (n == 0)
                throw FormatError("File shorter than when it was added: " + current_->file.string());
        } else {
            std::memcpy(into, current_->data.data() + dataAt_, n);
        }
        dataAt_ += n;
        return n;
    }

    // Ends the entry handed out so far and puts the next one's name and length in line; false
    // at the end.
    bool startNextEntry()
    {
        if (current_) {
            char extra;
            if (file_ && file_->read(&extra, 1) != 0)
                throw FormatError("File longer than when it was added: " + current_->file.string());
            file_.reset();
            current_ = nullptr;
        }
        if (next_ == entries_.size())
            return false;
        current_ = &entries_[next_++];
        pending_.clear();
        pendingAt_ = dataAt_ = 0;
        appendLittleEndian(pending_, static_cast<std::uint32_t>(current_->name.size()), 2);
        pending_ += current_->name;
        appendLittleEndian(pending_, static_cast<std::uint32_t>(current_->size()), 4);
        if (!current_->file.empty())
            file_.emplace(current_->file);
        return true;
    }

    const EntryList& entries_;
    Bytes pending_; // the header bytes not handed out yet
    std::size_t pendingAt_ = 0;
    std::size_t next_ = 0;
    const Entry* current_ = nullptr; // the entry whose data is handed out
    std::size_t dataAt_ = 0;
    std::optional<FileReader> file_;
};

void TKvStreams::SaveToStream(Bytes& dest) const
{
    const std::size_t size = PayloadSize(entries_);
    PayloadSource payload(entries_);
    const bool encipher = encrypted_ && !key_.empty();
    const char marks[] = {compressed_ ? CompressedMark : PlainMark, encipher ? EncryptedMark : PlainMark};
    if (!encipher && compressed_) {
        // Compressed as the payload is read, straight behind the marks: the payload is never
        // held whole, nor the body twice.
        const std::size_t at = dest.size();
        dest.append(marks, 2);
        try {
            LhCompress([&payload](char* into, std::size_t room) { return payload.read(into, room); }, size, dest);
            payload.finish();
        } catch (...) {
            dest.resize(at);
            throw;
        }
        return;
    }
    Bytes body(size, '\0');
    if (payload.read(body.data(), size) != size)
        throw FormatError("Stream container payload shorter than its entries");
    payload.finish();
    if (compressed_) {
        Bytes compressed;
        LhCompress(body, compressed);
        body = std::move(compressed);
    }
    if (encipher && !BlowfishEncryptStream(body, key_))
        throw FormatError("The cipher key is weak; choose another key");
    dest.append(marks, 2);
    dest += body;
}

std::size_t TKvStreams::Limits::payloadAllowedFor(std::size_t bodySize) const
{
    if (maxExpansion == 0)
        return maxPayloadSize;
    const std::size_t proportional =
        bodySize > maxPayloadSize / maxExpansion ? maxPayloadSize : bodySize * maxExpansion;
    return std::min(maxPayloadSize, std::max(proportional, expansionFloor));
}

TKvStreams::EntryList TKvStreams::ReadEntries(std::string_view payload, std::size_t maxEntries)
{
    if (!hasSignature(payload))
        throw ECorruptFile("File is corrupt.");
    PayloadReader reader(payload);
    reader.take(CountOffset);
    const auto count = static_cast<std::int32_t>(reader.takeLittleEndian(4));
    if (count > 0 && static_cast<std::size_t>(count) > maxEntries)
        throw ECorruptFile("File is corrupt.");
    EntryList entries;
    for (std::int32_t i = 0; i < count; ++i) {
        const auto nameLength = reader.takeLittleEndian(2);
        const auto name = reader.take(nameLength);
        const auto dataLength = static_cast<std::int32_t>(reader.takeLittleEndian(4));
        if (dataLength < 0)
            throw ECorruptFile("File is corrupt.");
        const auto data = reader.take(static_cast<std::size_t>(dataLength));
        if (!name.empty() && find(entries, name) == entries.end())
            addEntry(entries, Entry{std::string(name), Bytes(data), {}, 0});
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
            LhDecompress(body, payload, limits_.payloadAllowedFor(body.size()));
            entries = ReadEntries(payload, limits_.maxEntries);
        } else {
            entries = ReadEntries(body, limits_.maxEntries);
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
