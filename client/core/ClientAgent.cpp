#include "client/core/ClientAgent.h"

#include "client/core/BlockServer.h"
#include "client/core/LineServer.h"
#include "client/core/TMainObject.h"
#include "client/core/WireText.h"
#include "common/Ports.h"
#include "platform/FileNameResolver.h"
#include "platform/SessionUser.h"

#include <QDir>
#include <QFile>

namespace varnel::client {

namespace {

std::function<std::string()> userNameSource(const ClientAgentOptions& options)
{
    return options.userName ? options.userName : std::function<std::string()>(&sessionUserName);
}

} // namespace

ClientAgent::ClientAgent(TMainObject& settings, ClientAgentOptions options, QObject* parent)
    : QObject(parent)
    , settings_(settings)
    , options_(std::move(options))
    , log_(settings)
    , dispatcher_(queue_)
    , restrictionIntake_(settings, documents_, queue_, hooks_, [this](const QString& text) { logLine(text); })
    , signIn_(SignInLoop::Parts{settings, documents_, IPClient_, masterAddresses_, queue_, hooks_, log_},
              options_.timings, userNameSource(options_))
    , teacherSignIn_(settings, documents_, IPClient_, options_.timings.replyTimeoutMs)
    , pcWarnings_([this] { return wireText(settings_.ClientGUID); },
                  [this](const std::string& line) { return IPClient_.sendLine(line); })
{
    connect(&signIn_, &SignInLoop::signedIn, &pcWarnings_, &PcWarningsReporter::signedIn);
    queue_.setErrorSink([this](const QString& error) { logLine("COMMAND ERROR - " + error); });
    // The profile's own line (row 3) names what is being applied.
    hooks_.noteProfile = [this] {
        const TreeList& profile = documents_.RestrictTree;
        const std::string first = profile.rows.size() > 3 ? profile.rows[3].value(0) : std::string();
        logLine(QStringLiteral("command recive ") + QString::fromStdString(cp1252ToUtf8(first)));
    };
}

ClientAgent::~ClientAgent() = default;

void ClientAgent::firstActivation()
{
    if (activated_)
        return;
    activated_ = true;
    const bool registered = settings_.LoadSettings();
    QDir().mkpath(settings_.LOCALPATH);
    emit settingsLoaded(registered);
    const bool restarted = registered && options_.restartedInSession;
    const auto proceed = [this, restarted] {
        masterAddresses_.setMasterHost(settings_.SrvAddress);
        startServers();
        if (!restarted) {
            signIn_.start();
            return;
        }
        // Signed in before the lock shows: a pupil's program that kills each new agent the
        // moment its lock appears still has every death counted on the PC's row. Then the
        // stored profile, unless the sign-in has applied it already.
        signIn_.startWithAttemptNow([this](bool signedIn) {
            if (!signedIn || !settings_.ConnectRestore)
                applyStoredProfile();
        });
    };
    if (!registered && hooks_.openConnectOptions)
        hooks_.openConnectOptions(proceed);
    else
        proceed();
}

void ClientAgent::applyStoredProfile()
{
    const QString stored = QString::fromStdString(
        resolveFileName(settings_.LOCALPATH.toStdString(), RestrictionFileName).string());
    if (!TreeManager::loadFile(documents_.RestrictTree, stored)) {
        logLine(QStringLiteral("RESTART - no stored profile to apply"));
        return;
    }
    hooks_.applyProfile(ProfileSource::Restart, settings_.ISDEBUG);
}

void ClientAgent::startServers()
{
    const auto log = [this](const QString& text) { logLine(text); };
    IPServer = std::make_unique<LineServer>(dispatcher_, masterAddresses_, log);
    RestrictServer = std::make_unique<BlockServer>(
        "RestrictServer", options_.restrictionBlockCap,
        [this](std::string block) { restrictionIntake_.receive(block); }, masterAddresses_, log);
    LessonServer = std::make_unique<BlockServer>(
        "LessonServer", options_.lessonBlockCap, [this](std::string block) { receiveLesson(std::move(block)); },
        masterAddresses_, log);

    const int base = settings_.SrvPort;
    const std::pair<GuardedServer*, PortOffset> servers[] = {
        {IPServer.get(), PortOffset::ClientCommand},
        {RestrictServer.get(), PortOffset::Restriction},
        {LessonServer.get(), PortOffset::Lesson},
    };
    for (const auto& [server, offset] : servers) {
        const int port = portFor(base, offset);
        if (port <= 0 || port > 65535 || !server->listen(options_.listenAddress, static_cast<quint16>(port)))
            logLine(server->name() + " - LISTEN ERROR - port " + QString::number(port) + ": " + server->errorString());
    }
}

void ClientAgent::receiveLesson(std::string package)
{
    queue_.post([this, package = std::move(package)]() mutable {
        if (hooks_.readLesson)
            hooks_.readLesson(std::move(package));
    });
}

bool ClientAgent::serversListening() const
{
    return IPServer && IPServer->isListening() && RestrictServer->isListening() && LessonServer->isListening();
}

void ClientAgent::shutDown()
{
    if (IPServer)
        IPServer->close();
    if (RestrictServer)
        RestrictServer->close();
    if (LessonServer)
        LessonServer->close();
    if (!settings_.ClientGUID.isEmpty())
        QFile::remove(settings_.replyFilePath());
}

} // namespace varnel::client
