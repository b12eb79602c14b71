#pragma once
// A set of named byte streams saved together as one stream container: two mark bytes
// (compressed, enciphered), then the LH5-compressed and optionally enciphered payload of the
// signature, the entry count and the entries in name order: the German text order without regard
// to case (common/Cp1252Collation.h). Containers are read in whatever order they hold their
// entries (earlier writers sorted by byte value), and saved again in name order.
#include "common/KvStreamRoutines.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace varnel {

class TKvStreams {
public:
    using Bytes = std::string;
    // Asked for the key when an enciphered container is read.
    using TOnAskForKey = std::function<std::string(TKvStreams& sender)>;
    // Called just before a load fails with ECorruptFile.
    using TNotifyEvent = std::function<void(TKvStreams& sender)>;

    static constexpr char CompressedMark = 0x26;
    static constexpr char EncryptedMark = 0x2A;
    static constexpr char PlainMark = 0x20;
    static constexpr std::size_t MaxNameLength = 0xFFFF;

    bool Compressed() const { return compressed_; }
    void SetCompressed(bool value) { compressed_ = value; }
    bool Encrypted() const { return encrypted_; }
    void SetEncrypted(bool value) { encrypted_ = value; }
    // Cipher key (8-bit characters); after a successful load, the key that was used.
    const std::string& Key() const { return key_; }
    void SetKey(std::string value) { key_ = std::move(value); }
    void SetOnAskForKey(TOnAskForKey handler) { onAskForKey_ = std::move(handler); }
    void SetOnCorrupt(TNotifyEvent handler) { onCorrupt_ = std::move(handler); }
    // What a load takes at most, checked before anything is expanded: LH5 turns a few bytes into
    // thousands, so a small container could otherwise claim gigabytes. Containers from outside
    // pass the bounds of what a real container of their kind needs (common/DocumentLimits.h).
    struct Limits {
        std::size_t maxPayloadSize = DefaultLhMaxSize;
        // Payload bytes per byte of the body it is expanded from; 0 leaves the proportion free.
        std::size_t maxExpansion = 0;
        // A payload this large is taken whatever the proportion (small containers of text).
        std::size_t expansionFloor = 0;
        std::size_t maxEntries = std::size_t(-1);

        // The largest payload a body of `bodySize` bytes may expand to.
        std::size_t payloadAllowedFor(std::size_t bodySize) const;
    };
    const Limits& ReadLimits() const { return limits_; }
    void SetReadLimits(const Limits& limits) { limits_ = limits; }
    // Largest payload a load expands (guards against tiny inputs that claim gigabytes).
    std::size_t MaxPayloadSize() const { return limits_.maxPayloadSize; }
    void SetMaxPayloadSize(std::size_t value) { limits_.maxPayloadSize = value; }

    // Adds data under name (8-bit characters); pass a large stream with std::move to keep a
    // single copy. An empty name is ignored; a name that is already present, compared without
    // regard to case, keeps its first entry. Throws FormatError for a name longer than 65535
    // bytes, which the format cannot hold.
    void AddStream(std::string_view name, Bytes data);
    // Adds the bytes of a file under name without reading them now: saving reads the file as it
    // compresses, so a large document is never held whole. Throws std::runtime_error when the
    // file cannot be opened now; saving throws FormatError when its size has changed meanwhile.
    void AddFileStream(std::string_view name, const std::filesystem::path& file);
    void ClearStreams();
    // Appends the data of the entry called name (any case) to dest; a missing or empty name
    // appends nothing.
    void GetStream(std::string_view name, Bytes& dest) const;

    // The entry names in container order.
    std::vector<std::string> Names() const;
    std::size_t Count() const { return entries_.size(); }

    // Appends the container of the current entries to dest. Throws FormatError when saving
    // enciphered under a weak key, and for data the format cannot hold. A compressed container
    // that is not enciphered is compressed as its entries are read, so its payload is never held
    // whole.
    void SaveToStream(Bytes& dest) const;
    // Replaces the entries by those of the container that source holds from its first byte.
    // On any failure, a container past the read limits included, throws ECorruptFile "File is
    // corrupt." and keeps entries and properties.
    void LoadFromStream(std::string_view source);

    // File forms of the two above. Saving replaces the file only once the container is complete;
    // file errors throw std::runtime_error.
    void SaveToFile(const std::filesystem::path& fileName) const;
    void LoadFromFile(const std::filesystem::path& fileName);

private:
    struct Entry {
        std::string name;
        Bytes data;
        std::filesystem::path file; // when set, the data lie in this file
        std::size_t fileSize = 0;
        std::size_t size() const { return file.empty() ? data.size() : fileSize; }
    };
    using EntryList = std::vector<Entry>;
    class PayloadSource;

    // False for an empty name and one already present; throws FormatError for one too long.
    bool takesNewName(std::string_view name) const;
    static bool addEntry(EntryList& entries, Entry entry);
    static EntryList::const_iterator find(const EntryList& entries, std::string_view name);
    // The payload's size: signature, count, then each entry's name and data.
    static std::size_t PayloadSize(const EntryList& entries);
    static EntryList ReadEntries(std::string_view payload, std::size_t maxEntries);
    Bytes decipheredBody(char cipherMark, std::string_view body, std::string& workingKey);
    [[noreturn]] void RaiseCorrupt();

    bool compressed_ = true;
    bool encrypted_ = false;
    std::string key_;
    TOnAskForKey onAskForKey_;
    TNotifyEvent onCorrupt_;
    Limits limits_;
    EntryList entries_;
};

} // namespace varnel
