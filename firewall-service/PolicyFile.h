#pragma once
// The policy file "PktGuard.policy" that puts the Internet lock in force: logged DROP rules for
// TCP to and from the block port, and always for TCP port 80 and TCP and UDP port 443 (HTTPS and
// QUIC).
#include "common/ClientFiles.h"

#include <optional>
#include <string>
#include <string_view>

namespace varnel::firewall {

class PolicyFile {
public:
    static constexpr const char* FileName = ClientFiles::Policy;
    static constexpr const char* DefaultBlockPort = "80";
    static constexpr const char* HttpsPort = "443";

    // The file's lines, each ended by CR LF, for the block port text `blockPort`.
    static std::string text(const std::string& blockPort);

    // The block port as the rules need it: a decimal 1..65535 in its plain form; nothing for
    // any other text (a blank, a sign, a second word, a range), so a typed value can never
    // change what the rules say.
    static std::optional<std::string> checkedBlockPort(std::string_view text);
};

} // namespace varnel::firewall
