#pragma once
// The session service starts the agent again after it died within its session, or moves it to
// the seat's newly active session: it says so to the launcher and the agent in
// VARNEL_AGENT_RESTART=1. The launcher then starts the agent at
// once, without its update (the agent's first start has done that), and the agent applies its
// stored profile before anything else, so neither a killed agent nor a switch of the user at the
// seat leaves unlocked time behind.
#include <cstdlib>
#include <cstring>

namespace varnel {

inline constexpr const char* AgentRestartVariable = "VARNEL_AGENT_RESTART";
// Set (to 1) for the agents of the session served after one that the session service ended
// because its agent kept being killed while the PC was locked: they tell the console.
inline constexpr const char* EndedSessionVariable = "VARNEL_SESSION_BEFORE_ENDED";

// True in an agent (or its launcher) that the session service started again after it died.
inline bool isAgentRestart()
{
    const char* value = std::getenv(AgentRestartVariable);
    return value && std::strcmp(value, "1") == 0;
}

// True in an agent whose session follows one the session service ended (EndedSessionVariable).
inline bool followsEndedSession()
{
    const char* value = std::getenv(EndedSessionVariable);
    return value && std::strcmp(value, "1") == 0;
}

} // namespace varnel
