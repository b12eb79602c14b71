#pragma once
// The update server's path rules: FTP paths map to files below the home folder ("Upload")
// and never leave it, neither by ".." nor through a symbolic link.
#include "common/FtpListing.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace varnel::master {

class TFTPServer {
public:
    // How the last component of a path is treated when it is a symbolic link.
    enum class LinkHandling {
        Follow, // the file the link leads to (reading, writing, listing); it must lie inside too
        Entry,  // the link itself (deleting, renaming); only its folder must lie inside
    };

    // An FTP path ("/" or "\" separated) combined with the current directory and cleared of
    // "." and ".."; nothing when it climbs above the root. The result starts with "/" and has
    // no trailing separator except for the root itself.
    static std::optional<std::string> combine(std::string_view current, std::string_view requested);

    // The new current directory for CWD/CDUP: ".." (also "../", the parent request) stops at
    // the root; anything else is combined as above.
    static std::optional<std::string> changeDir(std::string_view current, std::string_view requested);

    // The file for an FTP path below `home`, after `combine`; nothing when the path or the file
    // it resolves to lies outside `home`, or when it is a link that leads nowhere.
    static std::optional<std::filesystem::path> mapPath(std::string_view current, std::string_view requested,
                                                        const std::filesystem::path& home,
                                                        LinkHandling links = LinkHandling::Follow);

    // The file's CRC-32 (the reflected CRC of zip) as eight upper-case hexadecimal digits;
    // nothing when the file cannot be read.
    static std::optional<std::string> fileCrc(const std::filesystem::path& file);

    // The entries of `folder` (which mapPath gave) sorted by name, "." and ".." first. A link
    // shows as what it leads to; a link that leads outside `home` or nowhere is left out.
    static std::vector<FtpListingEntry> listFolder(const std::filesystem::path& folder,
                                                   const std::filesystem::path& home);
    // One entry for `file` named `name`; nothing when it cannot be read.
    static std::optional<FtpListingEntry> entryFor(const std::filesystem::path& file, std::string name);
};

} // namespace varnel::master
