#include "common/ClientFiles.h"

#include "common/FileNameCase.h"
#include "common/Ident.h"

#include <algorithm>
#include <cctype>
#include <string>

namespace varnel {

namespace {

constexpr std::array<const char*, 18> Protected = {
    ClientFiles::Settings,       ClientFiles::RestoreSettings, ClientFiles::FtpAccount,
    ClientFiles::SigningKey,     ClientFiles::UpdateLog,       ClientFiles::DebugLog,
    ClientFiles::Restrictions,   ClientFiles::StartProfile,    ClientFiles::NoResult,
    ClientFiles::LessonFolder,   ClientFiles::RegistryFolder,  ClientFiles::VncPassword,
    ClientFiles::SetupRecord,    ClientFiles::WorkstationLockState, ClientFiles::Policy,
    ClientFiles::PolicyActive,   ClientFiles::InstanceLock,    ClientFiles::PendingResults};

template <std::size_t N>
bool listed(const std::array<const char*, N>& names, std::string_view name)
{
    return std::any_of(names.begin(), names.end(), [name](const char* entry) { return sameFileName(entry, name); });
}

// "<ClientGUID>.dat": the master's last reply, which the agent keeps under its own ident.
bool isReplyFile(std::string_view name)
{
    constexpr std::string_view Extension = ".dat";
    if (name.size() <= Extension.size() || !sameFileName(name.substr(name.size() - Extension.size()), Extension))
        return false;
    std::string ident(name.substr(0, name.size() - Extension.size()));
    std::transform(ident.begin(), ident.end(), ident.begin(), [](unsigned char c) { return std::toupper(c); });
    return isIdent(ident);
}

} // namespace

bool ClientFiles::isProtected(std::string_view name)
{
    return listed(Protected, name) || isReplyFile(name);
}

bool ClientFiles::isTrustAnchor(std::string_view name)
{
    return listed(TrustAnchors, name);
}

} // namespace varnel
