#pragma once
// The sign-in loop: while the agent is not connected it connects to the master and sends `LOGIN`
// at every tick of `Timer1`; while connected it sends `PING` at every tick of `Timer2`. The first
// failed attempt of an outage applies the offline profile. The tray shows how things stand.
#include "client/core/ClientHooks.h"
#include "client/core/TrayState.h"

#include <QObject>
#include <QTimer>

#include <functional>
#include <string>

namespace varnel::client {

class DebugLog;
class MasterAddressFilter;
class MasterConnection;
class TMainObject;
class TreeManager;
class WorkQueue;

struct SignInTimings {
    int signInIntervalMs = 4000; // `Timer1`
    int pingIntervalMs = 5000;   // `Timer2`
    int connectTimeoutMs = 1000;
    // The wait for the `LOGIN` reply; running out counts as a failed attempt.
    int replyTimeoutMs = 3000;
};

class SignInLoop : public QObject {
    Q_OBJECT
public:
    struct Parts {
        TMainObject& settings;
        TreeManager& documents;
        MasterConnection& IPClient;
        MasterAddressFilter& masterAddresses;
        WorkQueue& queue;
        const ClientHooks& hooks;
        const DebugLog& log;
    };

    SignInLoop(Parts parts, SignInTimings timings, std::function<std::string()> userName,
               QObject* parent = nullptr);

    // Switches `Timer1` on (the first activation of the main window).
    void start();
    // An agent started again within its session: an attempt at once, before any window shows
    // (no settings window; the tray icon comes with the attempt's outcome), then `Timer1` as
    // usual. `attempted` hears, once, whether the attempt signed in.
    void startWithAttemptNow(std::function<void(bool signedIn)> attempted);
    // While paused, ticks of `Timer1` make no attempt: the connection dialog uses the connection.
    void setPaused(bool paused) { paused_ = paused; }
    // Sends `LOGOUT` and closes the connection ("Beenden"); a failed send leaves it open.
    void logout();

    bool isConnected() const { return connected_; }
    const TrayState& trayState() const { return tray_; }
    const SignInTimings& timings() const { return timings_; }
    bool signInTimerActive() const { return Timer1.isActive(); }
    bool pingTimerActive() const { return Timer2.isActive(); }

    // The `LOGIN` line this client sends, CR LF included.
    std::string loginLine() const;

signals:
    // The first tick: the main window goes and the notification-area icon appears.
    void mainWindowHidden();
    void trayChanged(const varnel::client::TrayState& state);
    // The client is not registered: the program ends.
    void closeRequested();
    void signedIn();

private:
    void Timer1Timer();
    void attempt();
    void firstAttemptDone(bool signedIn);
    void Timer2Timer();
    void sendLogin();
    void attemptSucceeded(const std::string& reply);
    void attemptFailed(const QString& error);
    void connectionDropped();
    void applyOfflineProfile();
    void loadAndApply(const char* fileName, ProfileSource source);
    void showTray(const TrayState& state);

    Parts parts_;
    SignInTimings timings_;
    std::function<std::string()> userName_;
    QTimer Timer1;
    QTimer Timer2;
    bool hidden_ = false;
    bool attemptRunning_ = false;
    bool paused_ = false;
    bool connected_ = false;
    bool blink_ = false;
    bool offlineProfileApplied_ = false;
    TrayState tray_ = TrayState::active();
    std::function<void(bool signedIn)> firstAttempt_;
};

} // namespace varnel::client
