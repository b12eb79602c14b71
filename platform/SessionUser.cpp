#include "platform/SessionUser.h"

#include "platform/PupilSession.h"

#include <cstdlib>
#include <pwd.h>
#include <unistd.h>

namespace varnel {

namespace {

constexpr std::size_t MaxUserNameLength = 1024;

std::string lookUpName()
{
    // The user signed in at the seat, like the name the system asked Windows for: the session
    // service names the pupil; an agent started by hand serves its own user.
    if (const char* pupil = std::getenv(PupilSession::UserVariable); pupil && *pupil)
        return pupil;
    if (const passwd* entry = ::getpwuid(::getuid()); entry && entry->pw_name)
        return entry->pw_name;
    if (const char* user = std::getenv("USER"))
        return user;
    return {};
}

} // namespace

std::string sessionUserName()
{
    std::string name = lookUpName();
    if (name.size() > MaxUserNameLength)
        name.resize(MaxUserNameLength);
    return name;
}

} // namespace varnel
