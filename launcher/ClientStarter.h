#pragma once
// Brings the client's settings and program into the data folder and chooses the client agent to
// start from there: a program that carries a valid signature of the school's key, unless the
// launcher's own copy (the packaged agent) carries a newer version stamp; else the launcher's
// own copy. The launcher then becomes that program (exec, an argument list, no
// shell), so whoever started the launcher (the session service) watches the agent itself.
#include <QString>
#include <QStringList>

#include <functional>

namespace varnel::launcher {

class TMainObject;

class ClientStarter {
public:
    static inline const QString ClientProgramName = QStringLiteral("VarnelClient");

    using Log = std::function<void(const QString&)>;
    ClientStarter(const TMainObject& settings, Log log);

    // Each step's failure is logged and the next step runs. Afterwards clientCommand() holds the
    // agent to run, or nothing when none may be started.
    void StartClient();
    // The agent's program and arguments.
    const QStringList& clientCommand() const { return m_clientCommand; }

    // The launcher's own copy of the client: in its folder (unless that is the data folder), else
    // beside the launcher's program.
    QString launcherCopy() const;

private:
    void copyClientIni();
    void restoreProgramIfMissing(const QString& program);
    // True when `program` may be started: signed and not older than the launcher's own copy, or
    // replaced by that copy.
    bool replaceUnsignedProgram(const QString& program);
    bool launcherCopyIsNewer(const QString& signedProgram) const;
    void copyLauncherProgram(const QString& program);
    void start(const QString& program);

    const TMainObject& m_settings;
    Log m_log;
    QStringList m_clientCommand;
};

} // namespace varnel::launcher
