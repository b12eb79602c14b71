#include "client/core/ScreenCommands.h"

#include "client/core/ClientAgent.h"
#include "client/core/TMainObject.h"
#include "common/ClientFiles.h"
#include "common/Ports.h"
#include "platform/JpegCodec.h"
#include "platform/x11/X11ScreenCapture.h"
#include "platform/x11/X11SyntheticInput.h"

#include <QDir>

namespace varnel::client {

ScreenCommands::ScreenCommands(ClientAgent& clientAgent, Devices devices, QObject* parent)
    : QObject(parent), agent(clientAgent)
{
    if (!devices.capture)
        devices.capture = [] { return std::make_unique<X11ScreenCapture>(); };
    if (!devices.input)
        devices.input = [] { return std::make_unique<X11SyntheticInput>(); };
    if (devices.registryRoot.isEmpty())
        devices.registryRoot = QDir(agent.settings().programFolder()).filePath(QString::fromLatin1(ClientFiles::RegistryFolder));

    screenSender = std::make_unique<ScreenSender>(std::move(devices.capture));
    // Remote input answers with a picture at the default quality, as a GiveScreen of its own line.
    remote = std::make_unique<RemoteInput>(std::move(devices.input), [this] { GiveScreen(JpegCodec::DefaultQuality); });
    vncSettings = std::make_unique<VncServerSettings>(devices.registryRoot, std::move(devices.applyVnc));

    CommandDispatcher& dispatcher = agent.dispatcher();
    dispatcher.registerHandler("GiveScreen", [this](const CommandRequest& request) {
        GiveScreen(ScreenSender::qualityFromField(request.field(1)));
    });
    for (const char* keyword : {"MOUSE", "SPEZIAL", "KEYBOARD"})
        dispatcher.registerHandler(keyword, [this](const CommandRequest& request) { remote->run(request.fields); });
    dispatcher.registerHandler("SetVNCValues", [this](const CommandRequest& request) { vncSettings->SetVNCValues(request.fields); });
    dispatcher.registerHandler("MESSAGE", [this](const CommandRequest& request) {
        if (showMessage)
            showMessage(TeacherMessage::fromFields(request.fields));
    });
}

ScreenCommands::~ScreenCommands() = default;

void ScreenCommands::GiveScreen(int quality)
{
    TMainObject& settings = agent.settings();
    settings.jpegQuality = quality;
    const int port = portFor(settings.SrvPort, PortOffset::Image);
    if (port <= 0 || port > 65535)
        return;
    screenSender->GiveScreen(quality, settings.SrvAddress, quint16(port));
}

} // namespace varnel::client
