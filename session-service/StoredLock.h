#pragma once
// Whether the pupil PC is locked, as the session service sees it without asking the agent: the
// profile the agent keeps ("restrict.dat" in its data folder, LOCALPATH of "VarnelClient.ini" in
// the agent's home) asks for the lock screen or the keyboard lock. The agent stores every profile
// it receives there before it applies it, and an agent started again applies it first, so the
// file says what the PC is meant to be also while no agent runs. It lies in root's folder and is
// taken only as a plain file of root's (of the service's user): nothing a pupil writes counts.
#include <filesystem>

namespace varnel::session {

bool storedProfileLocksThePc(const std::filesystem::path& agentHome);

} // namespace varnel::session
