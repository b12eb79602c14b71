#pragma once
// The session service starts the agent again, within the same session, after it died: it says so
// to the launcher and the agent in VARNEL_AGENT_RESTART=1. The launcher then starts the agent at
// once, without its update (the session's first start has done that), and the agent applies its
// stored profile before anything else, so a killed agent leaves no unlocked time behind.
#include <cstdlib>
#include <cstring>

namespace varnel {

inline constexpr const char* AgentRestartVariable = "VARNEL_AGENT_RESTART";

// True in an agent (or its launcher) that the session service started again after it died.
inline bool isAgentRestart()
{
    const char* value = std::getenv(AgentRestartVariable);
    return value && std::strcmp(value, "1") == 0;
}

} // namespace varnel
