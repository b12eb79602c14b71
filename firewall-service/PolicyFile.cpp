#include "firewall-service/PolicyFile.h"

namespace varnel::firewall {

std::string PolicyFile::text(const std::string& blockPort)
{
    std::string text = "DROP TCP OUT FROM ANY TO ANY:" + blockPort + "\r\n";
    text += "DROP TCP IN FROM ANY:" + blockPort + " TO ANY\r\n";
    if (blockPort != DefaultBlockPort) {
        text += "DROP TCP OUT FROM ANY TO ANY:80\r\n";
        text += "DROP TCP IN FROM ANY:80 TO ANY\r\n";
    }
    // Today's web: HTTPS over TCP and QUIC over UDP, both on port 443. The rules name no address,
    // so they hold for IPv4 and IPv6 alike.
    if (blockPort != HttpsPort) {
        text += "DROP TCP OUT FROM ANY TO ANY:443\r\n";
        text += "DROP TCP IN FROM ANY:443 TO ANY\r\n";
    }
    text += "DROP UDP OUT FROM ANY TO ANY:443\r\n";
    text += "DROP UDP IN FROM ANY:443 TO ANY\r\n";
    return text;
}

std::optional<std::string> PolicyFile::checkedBlockPort(std::string_view text)
{
    if (text.empty() || text.size() > 5)
        return std::nullopt;
    long port = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
        port = port * 10 + (c - '0');
    }
    if (port < 1 || port > 65535)
        return std::nullopt;
    return std::to_string(port);
}

} // namespace varnel::firewall
