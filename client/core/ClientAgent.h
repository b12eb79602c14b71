#pragma once
// The agent's logic put together: the settings, the row documents, the work queue, the command
// dispatch, the three servers on `ClientCommandPort`, `RestrictionPort` and `LessonPort`, the
// connection to the master and the sign-in loop. The windows of client/ui show it; the later
// parts (profiles, screens, lessons, dialogs) plug into its dispatcher and hooks.
#include "client/core/ClientHooks.h"
#include "client/core/CommandDispatcher.h"
#include "client/core/DebugLog.h"
#include "client/core/MasterAddressFilter.h"
#include "client/core/MasterConnection.h"
#include "client/core/PcWarningsReporter.h"
#include "client/core/RestrictionIntake.h"
#include "client/core/SignInLoop.h"
#include "client/core/TeacherSignIn.h"
#include "client/core/TreeManager.h"
#include "client/core/WorkQueue.h"

#include "common/LessonPackage.h"
#include "platform/AgentRestart.h"

#include <QHostAddress>
#include <QObject>

#include <functional>
#include <memory>
#include <string>

namespace varnel::client {

class BlockServer;
class LineServer;
class TMainObject;

struct ClientAgentOptions {
    SignInTimings timings;
    // The three servers listen on every local interface unless a test names one.
    QHostAddress listenAddress = QHostAddress::Any;
    std::size_t restrictionBlockCap = 16 * 1024 * 1024;
    std::size_t lessonBlockCap = LessonPackage::MaxSize;
    std::function<std::string()> userName; // default: the user this program runs as
    // Started again within its session after it died (AgentRestart): the stored profile is
    // applied before anything else.
    bool restartedInSession = isAgentRestart();
};

class ClientAgent : public QObject {
    Q_OBJECT
public:
    ClientAgent(TMainObject& settings, ClientAgentOptions options = {}, QObject* parent = nullptr);
    ~ClientAgent() override;

    // The first activation of the main window (runs once): reads the settings, opens the
    // connection dialog for an unregistered client, then starts the servers and the sign-in timer.
    // An agent started again within its session signs in at once and then applies
    // "restrict.dat" (the sign-in does when `ConnectRestore` is on), so the locks a pupil took
    // away by killing it are back before it does anything else, and the console has seen it.
    void firstActivation();

    // "Beenden" after the teacher sign-in: `LOGOUT` and the connection closed.
    void leave() { signIn_.logout(); }
    // The program ends: servers off, the stored reply of the master removed.
    void shutDown();

    bool serversListening() const;

    TMainObject& settings() { return settings_; }
    TreeManager& documents() { return documents_; }
    WorkQueue& queue() { return queue_; }
    CommandDispatcher& dispatcher() { return dispatcher_; }
    ClientHooks& hooks() { return hooks_; }
    MasterConnection& IPClient() { return IPClient_; }
    MasterAddressFilter& masterAddresses() { return masterAddresses_; }
    SignInLoop& signIn() { return signIn_; }
    TeacherSignIn& teacherSignIn() { return teacherSignIn_; }
    // What this PC could not do, as the console shows it on the PC's row.
    PcWarningsReporter& pcWarnings() { return pcWarnings_; }
    const DebugLog& log() const { return log_; }

signals:
    // `LoadSettings` has run; the main window shows the values.
    void settingsLoaded(bool registered);

private:
    void applyStoredProfile();
    void startServers();
    void receiveLesson(std::string package);
    void logLine(const QString& text) const { log_.append(text); }

    TMainObject& settings_;
    ClientAgentOptions options_;
    DebugLog log_;
    TreeManager documents_;
    WorkQueue queue_;
    ClientHooks hooks_;
    CommandDispatcher dispatcher_;
    MasterAddressFilter masterAddresses_;
    MasterConnection IPClient_;
    RestrictionIntake restrictionIntake_;
    SignInLoop signIn_;
    TeacherSignIn teacherSignIn_;
    PcWarningsReporter pcWarnings_;
    std::unique_ptr<LineServer> IPServer;
    std::unique_ptr<BlockServer> RestrictServer;
    std::unique_ptr<BlockServer> LessonServer;
    bool activated_ = false;
};

} // namespace varnel::client
