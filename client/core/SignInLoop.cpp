#include "client/core/SignInLoop.h"

#include "client/core/ClientLogging.h"
#include "client/core/DebugLog.h"
#include "client/core/MasterAddressFilter.h"
#include "client/core/MasterConnection.h"
#include "client/core/TMainObject.h"
#include "client/core/TreeManager.h"
#include "client/core/WireText.h"
#include "client/core/WorkQueue.h"
#include "common/AtomicFile.h"
#include "common/CommandLine.h"
#include "common/Cp1252.h"
#include "platform/FileNameResolver.h"

namespace varnel::client {

namespace {

// A file of the data folder, found without regard to case ("Default.dat" is "default.dat").
QString dataFileAnyCase(const TMainObject& settings, const char* name)
{
    return QString::fromStdString(resolveFileName(settings.LOCALPATH.toStdString(), name).string());
}

} // namespace

SignInLoop::SignInLoop(Parts parts, SignInTimings timings, std::function<std::string()> userName, QObject* parent)
    : QObject(parent)
    , parts_(parts)
    , timings_(timings)
    , userName_(std::move(userName))
{
    Timer1.setInterval(timings_.signInIntervalMs);
    Timer2.setInterval(timings_.pingIntervalMs);
    connect(&Timer1, &QTimer::timeout, this, &SignInLoop::Timer1Timer);
    connect(&Timer2, &QTimer::timeout, this, &SignInLoop::Timer2Timer);
    connect(&parts_.IPClient, &MasterConnection::dropped, this, &SignInLoop::connectionDropped);
}

void SignInLoop::start()
{
    Timer1.start();
}

void SignInLoop::startWithAttemptNow(std::function<void(bool signedIn)> attempted)
{
    hidden_ = true;
    firstAttempt_ = std::move(attempted);
    Timer1.start();
    attempt();
}

void SignInLoop::firstAttemptDone(bool signedIn)
{
    if (const auto attempted = std::exchange(firstAttempt_, {}))
        attempted(signedIn);
}

std::string SignInLoop::loginLine() const
{
    const TMainObject& s = parts_.settings;
    return CommandLineWriter("LOGIN")
        .quoted(wireText(s.ClientSign))
        .bare(wireText(s.ClientGUID))
        .quoted(wireText(s.RoomSign))
        .quoted(utf8ToCp1252(userName_ ? userName_() : std::string()))
        .line();
}

void SignInLoop::Timer1Timer()
{
    if (!parts_.settings.Register) {
        Timer1.stop();
        emit closeRequested();
        return;
    }
    if (!hidden_) {
        hidden_ = true;
        emit mainWindowHidden();
        showTray(TrayState::active());
    }
    attempt();
}

void SignInLoop::attempt()
{
    // An attempt still waiting for the master keeps its time-outs; ticks meanwhile pass.
    if (attemptRunning_ || paused_)
        return;
    attemptRunning_ = true;
    const TMainObject& s = parts_.settings;
    parts_.IPClient.connectToMaster(s.SrvAddress, static_cast<quint16>(s.SrvPort), timings_.connectTimeoutMs,
                                    [this](bool ok, const QString& error) {
                                        if (ok)
                                            sendLogin();
                                        else
                                            attemptFailed(error);
                                    });
}

void SignInLoop::sendLogin()
{
    parts_.IPClient.request(loginLine(), timings_.replyTimeoutMs,
                            [this](std::optional<std::string> reply, const QString& error) {
                                if (reply)
                                    attemptSucceeded(*reply);
                                else
                                    attemptFailed(error);
                            });
}

void SignInLoop::attemptSucceeded(const std::string& reply)
{
    attemptRunning_ = false;
    connected_ = true;
    showTray(TrayState::active());
    Timer1.stop();
    Timer2.start();
    parts_.masterAddresses.addAddress(parts_.IPClient.peerAddress());

    TMainObject& s = parts_.settings;
    try {
        writeFileAtomically(s.replyFilePath().toStdString(), reply);
    } catch (const std::exception& error) {
        qCWarning(clientLog) << "sign-in reply not kept:" << error.what();
    }
    TreeManager::loadBytes(parts_.documents.RestrictTree, reply);
    if (s.ConnectRestore)
        loadAndApply(RestrictionFileName, ProfileSource::SignIn);
    offlineProfileApplied_ = false;
    emit signedIn();
    firstAttemptDone(true);
}

void SignInLoop::attemptFailed(const QString& error)
{
    attemptRunning_ = false;
    parts_.IPClient.disconnectFromMaster();
    parts_.log.append("CONNECT ERROR - " + error);
    blink_ = !blink_;
    showTray(TrayState::attemptFailed(blink_));
    if (!offlineProfileApplied_) {
        offlineProfileApplied_ = true;
        applyOfflineProfile();
    }
    firstAttemptDone(false);
}

void SignInLoop::applyOfflineProfile()
{
    const TMainObject& s = parts_.settings;
    if (s.AutoReset) {
        parts_.queue.post([this] {
            if (parts_.hooks.liftAllRestrictions)
                parts_.hooks.liftAllRestrictions();
        });
        return;
    }
    if (s.Default) {
        parts_.queue.post([this] {
            TreeList& tree = parts_.documents.RestrictTree;
            const TMainObject& settings = parts_.settings;
            if (!TreeManager::loadFile(tree, dataFileAnyCase(settings, StartProfileFileName))
                && !TreeManager::loadFile(tree, dataFileAnyCase(settings, RestrictionFileName)))
                return;
            parts_.hooks.applyProfile(ProfileSource::Offline, settings.ISDEBUG);
        });
        return;
    }
    parts_.queue.post([this] {
        if (!TreeManager::loadFile(parts_.documents.RestrictTree, dataFileAnyCase(parts_.settings, RestrictionFileName)))
            return;
        if (parts_.settings.AutoRestore)
            parts_.hooks.applyProfile(ProfileSource::Offline, parts_.settings.ISDEBUG);
    });
}

void SignInLoop::loadAndApply(const char* fileName, ProfileSource source)
{
    parts_.queue.post([this, fileName, source] {
        if (!TreeManager::loadFile(parts_.documents.RestrictTree, dataFileAnyCase(parts_.settings, fileName)))
            return;
        parts_.hooks.applyProfile(source, parts_.settings.ISDEBUG);
    });
}

void SignInLoop::Timer2Timer()
{
    if (!parts_.IPClient.isConnected())
        return;
    if (!parts_.IPClient.sendLine(CommandLineWriter("PING").line())) {
        Timer1.start();
        Timer2.stop();
        parts_.log.append("PING ERROR - not connected");
        return;
    }
    parts_.settings.Default = false;
}

void SignInLoop::connectionDropped()
{
    // A connection that never signed in belongs to a failed attempt, which has its own icon.
    if (!connected_)
        return;
    connected_ = false;
    showTray(TrayState::connectionDropped());
    parts_.IPClient.disconnectFromMaster();
    Timer2.stop();
    Timer1.start();
}

void SignInLoop::logout()
{
    if (parts_.IPClient.sendLine(CommandLineWriter("LOGOUT").line()))
        parts_.IPClient.disconnectFromMaster();
}

void SignInLoop::showTray(const TrayState& state)
{
    tray_ = state;
    emit trayChanged(state);
}

} // namespace varnel::client
