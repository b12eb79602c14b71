#pragma once
// Whole-file reads and crash-safe whole-file writes.
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <sys/stat.h>

namespace varnel {

// Writes `bytes` to a new temporary file beside `path`, flushes it and renames it over `path`,
// so a crash or a full disk leaves either the old file or the new one, never half of one. The
// temporary is named `path` + TemporaryInfix + six letters or digits; one left by a crash is
// found by isTemporaryFileName and cleared by removeLeftoverTemporaries.
// The temporary file never follows a symbolic link. Throws std::runtime_error on failure; the
// old file then stays as it was. `mode` gives the new file's permission bits (0600 for secrets),
// less those of the process's umask, as for any file the process creates: by default what the
// umask leaves (0644 under the usual 022, 0600 under a program's own 066, 0660 in a store shared
// with a group).
void writeFileAtomically(const std::filesystem::path& path, std::string_view bytes, unsigned mode = 0666);

inline constexpr std::string_view TemporaryInfix = ".~part-";

// True for the name (without folder) of a temporary file of writeFileAtomically.
bool isTemporaryFileName(std::string_view fileName);

// Removes the temporary files of writeFileAtomically that a crash left in `folder`, and with
// `recursive` in its subfolders (at most 16 deep). Never follows a link, also when the folders
// change meanwhile (each folder is opened below its parent without following links). Returns
// the number of files removed; a folder that cannot be read is passed over.
std::size_t removeLeftoverTemporaries(const std::filesystem::path& folder, bool recursive);

// Reads a whole file; throws std::runtime_error when it cannot be opened or read.
std::string readWholeFile(const std::filesystem::path& path);

// Opens `path` itself as a regular file with one name: never through a link in its last part,
// never a FIFO, device or second name of another file. For files in a folder that others may
// change (a store shared with a group), where a name may have been made to lead to a file of
// another user or to block the opener. `flags` as for open(2) (O_RDONLY, O_WRONLY | O_APPEND |
// O_CREAT, ...); O_TRUNC empties the file only once it is found to be regular; a new file gets
// `mode` less the umask. Returns the descriptor, which the caller closes; throws
// std::runtime_error naming the file and the reason (a link is said to be one).
int openPlainFile(const std::filesystem::path& path, int flags, unsigned mode = 0666);

// Reads a whole file opened with openPlainFile and gives its status as opened in `status`.
std::string readPlainFile(const std::filesystem::path& path, struct stat& status);

// A file open for reading, piece by piece. Throws std::runtime_error when it cannot be opened
// or read.
class FileReader {
public:
    explicit FileReader(const std::filesystem::path& path);
    // Reads from `fd` (opened on `path`), which it closes.
    FileReader(const std::filesystem::path& path, int fd);
    ~FileReader();
    FileReader(const FileReader&) = delete;
    FileReader& operator=(const FileReader&) = delete;

    // The size of a regular file when it was opened; nullopt for other kinds (pipes, /proc).
    std::optional<std::size_t> regularSize() const { return regularSize_; }
    // Reads at most `room` bytes into `into`; 0 at the end of the file.
    std::size_t read(char* into, std::size_t room);
    int descriptor() const { return fd_; }

private:
    std::filesystem::path path_;
    int fd_;
    std::optional<std::size_t> regularSize_;
};

} // namespace varnel
