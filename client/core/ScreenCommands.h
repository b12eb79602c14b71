#pragma once
// Plugs the pupil PC's screen commands into the agent's dispatcher: `GiveScreen`, `MOUSE`,
// `SPEZIAL`, `KEYBOARD`, `SetVNCValues` and `MESSAGE`. Each runs as a body of the work queue;
// pictures go to the master's `ImagePort` (`SrvAddress`, `SrvPort` + 4).
#include "client/core/RemoteInput.h"
#include "client/core/ScreenSender.h"
#include "client/core/TeacherMessage.h"
#include "client/core/VncServerSettings.h"

#include <QObject>

#include <functional>
#include <memory>

namespace varnel::client {

class ClientAgent;

class ScreenCommands : public QObject {
    Q_OBJECT
public:
    struct Devices {
        ScreenSender::CaptureFactory capture;    // default: the X11 screen of $DISPLAY
        RemoteInput::InputFactory input;         // default: XTest on $DISPLAY
        VncServerSettings::Applier applyVnc;     // default: values stored only
        QString registryRoot;                    // default: "Registry" in the program folder
    };
    // Shows a teacher's message (the message window); not set: messages are dropped.
    using MessagePresenter = std::function<void(const TeacherMessage&)>;

    ScreenCommands(ClientAgent& agent, Devices devices = {}, QObject* parent = nullptr);
    ~ScreenCommands() override;

    void setMessagePresenter(MessagePresenter presenter) { showMessage = std::move(presenter); }

    ScreenSender& sender() { return *screenSender; }
    RemoteInput& remoteInput() { return *remote; }
    VncServerSettings& vnc() { return *vncSettings; }

private:
    void GiveScreen(int quality);

    ClientAgent& agent;
    std::unique_ptr<ScreenSender> screenSender;
    std::unique_ptr<RemoteInput> remote;
    std::unique_ptr<VncServerSettings> vncSettings;
    MessagePresenter showMessage;
};

} // namespace varnel::client
