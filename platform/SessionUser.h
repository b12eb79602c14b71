#pragma once
// The name of the user signed in to this session, as the pupil PC reports it to the master.
#include <string>

namespace varnel {

// The login name of the pupil session's user (PupilSession: VARNEL_PUPIL_USER), else of the user this
// program runs as (at most 1024 characters), or an empty text when none is known.
std::string sessionUserName();

} // namespace varnel
