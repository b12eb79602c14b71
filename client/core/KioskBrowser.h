#pragma once
// The agent's side of the kiosk browser. The browser runs the web engine, so it lives in a
// process of its own that runs as the pupil (started through the session launcher) and obeys the
// agent over a local socket that only the pupil's user may use; a crash of it never touches the
// agent. The process is started at the first `OpenKiosk` and reused afterwards, so its history
// lasts; one that has died is started again at the next `OpenKiosk`. The right mouse button and
// Alt+F4 are locked here, by the workstation lock, as the flags say.
#include "client/core/KioskCommand.h"

#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>
#include <QTimer>

#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace varnel {
class SessionLauncher;
class WorkstationLock;
} // namespace varnel

namespace varnel::client {

class KioskBrowser : public QObject {
    Q_OBJECT
public:
    static constexpr int StartTimeoutMs = 30000;

    struct Parts {
        SessionLauncher& launcher;
        WorkstationLock& lock;
        // The kiosk program and its arguments before "--agent SOCKET".
        std::vector<std::string> program;
        // The pupil's user: the only one whose process may take the agent's commands.
        uid_t pupil = 0;
    };

    explicit KioskBrowser(Parts parts, QObject* parent = nullptr);
    ~KioskBrowser() override;

    // Configures and shows the browser, starting its process when none runs. False with `error`
    // set when the process cannot be started.
    bool OpenKiosk(const BrowserFlags& flags, const std::string& address, std::string& error);
    // Hides the browser; nothing when it does not run.
    void hide();

    bool isConnected() const { return kiosk_ != nullptr; }
    QString socketPath() const { return server_.fullServerName(); }

signals:
    // The kiosk process has connected, or its connection has ended (it died or was ended).
    void kioskConnected();
    void kioskLost();

private:
    void acceptKiosk();
    void send(const KioskCommand& command);

    Parts parts_;
    QString folder_;
    QLocalServer server_;
    QPointer<QLocalSocket> kiosk_;
    std::optional<KioskCommand> pending_;
    QTimer startTimeout_;
};

} // namespace varnel::client
