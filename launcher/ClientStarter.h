#pragma once
// Brings the client's settings and program into the data folder and chooses the client agent to
// start from there: a program that carries a valid signature of the school's key, unless the
// launcher's own copy (the packaged agent) carries a newer version stamp; else the launcher's
// own copy. The launcher then becomes that program (exec, an argument list, no shell), so whoever
// started the launcher (the session service) watches the agent itself. What it becomes is the
// very file it checked: the program is opened once, checked through that descriptor and run from
// it, whatever its name holds by then.
#include <QString>
#include <QStringList>

#include <functional>
#include <utility>

namespace varnel::launcher {

class TMainObject;

// The agent to become: its program, open for running, and its arguments (the first names the
// program). Owns the descriptor.
class AgentProgram {
public:
    AgentProgram() = default;
    AgentProgram(int descriptor, QStringList arguments) : m_descriptor(descriptor), m_arguments(std::move(arguments)) {}
    AgentProgram(AgentProgram&& other) noexcept;
    AgentProgram& operator=(AgentProgram&& other) noexcept;
    ~AgentProgram();

    bool isValid() const { return m_descriptor >= 0; }
    int descriptor() const { return m_descriptor; }
    const QStringList& arguments() const { return m_arguments; }

private:
    int m_descriptor = -1;
    QStringList m_arguments;
};

class ClientStarter {
public:
    static inline const QString ClientProgramName = QStringLiteral("VarnelClient");

    using Log = std::function<void(const QString&)>;
    ClientStarter(const TMainObject& settings, Log log);

    // Each step's failure is logged and the next step runs. Afterwards takeAgent() gives the
    // agent to run, or nothing when none may be started.
    void StartClient();
    AgentProgram takeAgent() { return std::move(m_agent); }

    // The launcher's own copy of the client: in its folder (unless that is the data folder), else
    // beside the launcher's program.
    QString launcherCopy() const;

private:
    void copyClientIni();
    void restoreProgramIfMissing(const QString& program);
    // The program to start, open: `program` when it is signed and not older than the launcher's
    // own copy, else that copy put in its place; -1 when none may be started.
    int chooseProgram(const QString& program);
    int launcherProgramInstead(const QString& program);
    bool launcherCopyIsNewer(const std::string& signedBytes) const;
    void copyLauncherProgram(const QString& program);
    void start(const QString& program, int descriptor);

    const TMainObject& m_settings;
    Log m_log;
    AgentProgram m_agent;
};

} // namespace varnel::launcher
