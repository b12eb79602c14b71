#include "client/core/VncServerSettings.h"

#include "client/core/ClientLogging.h"
#include "platform/KeyStore.h"

#include <charconv>

namespace varnel::client {

namespace {
const char* const Hives[] = {"HKEY_CURRENT_USER", "HKEY_LOCAL_MACHINE"};

int portFromField(const std::vector<std::string>& fields)
{
    if (fields.size() < 3 || fields[2].empty())
        return VncServerSettings::DefaultPort;
    int value = 0;
    const char* begin = fields[2].data();
    const char* end = begin + fields[2].size();
    if (*begin == '+')
        ++begin;
    const auto [rest, error] = std::from_chars(begin, end, value);
    return error == std::errc() && rest == end ? value : VncServerSettings::DefaultPort;
}
} // namespace

VncServerSettings::VncServerSettings(QString registryRoot, Applier applier)
    : root(std::move(registryRoot)), apply(std::move(applier))
{
}

bool VncServerSettings::SetVNCValues(const std::vector<std::string>& fields)
{
    if (fields.size() < 2)
        return false;
    const std::string& word = fields[1];
    if (word != "UNLOCK" && word != "LOCK" && word != "PORT")
        return false; // "START" and anything else write nothing
    bool written = false;
    const KeyStore store(root.toStdString());
    for (const char* hive : Hives) {
        try {
            auto key = store.open(std::string(hive) + "\\" + KeyPath, true);
            if (!key)
                continue;
            if (word == "PORT")
                key->writeInteger("PortNumber", portFromField(fields));
            else
                key->writeString("SecurityTypes", word == "UNLOCK" ? "None" : "VncAuth");
            key->save();
            written = true;
        } catch (const std::exception& error) {
            // a hive that refuses the write is skipped; the other still gets it
            qCWarning(clientLog) << "VNC server settings not written:" << error.what();
        }
    }
    if (written && apply)
        apply(current());
    return written;
}

VncServerSettings::Values VncServerSettings::current() const
{
    Values values;
    try {
        const auto key = KeyStore(root.toStdString()).open(std::string("HKEY_LOCAL_MACHINE\\") + KeyPath, false);
        if (!key)
            return values;
        if (const auto security = key->readString("SecurityTypes"))
            values.passwordRequired = *security != "None";
        if (const auto port = key->readInteger("PortNumber"))
            values.port = *port;
    } catch (const std::exception& error) {
        qCWarning(clientLog) << "VNC server settings not read:" << error.what();
    }
    return values;
}

} // namespace varnel::client
