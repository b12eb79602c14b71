#include "master/core/server/ImageIntake.h"

#include "master/core/Logging.h"
#include "master/core/TMainObject.h"
#include "master/core/db/Connected.h"
#include "master/core/server/ProgramTreeWriter.h"

namespace varnel::master {

ImageIntake::ImageIntake(TMainObject& mainObject, QObject* parent)
    : QObject(parent), main(mainObject),
      server(new net::ImageServer([this](const QString& address) { return isSignedIn(address); },
                                  [this](const QString& address, const QByteArray& block) { route(address, block); }, this))
{
    connect(server, &net::ImageServer::dropped, this, &ImageIntake::dropped);
    handlers.WriteRegistryTree = [this](const QByteArray& block, const QString& address) {
        ProgramTreeWriter::WriteRegistryTree(main, block, address);
    };
}

ImageIntake::~ImageIntake() = default;

bool ImageIntake::start(const QHostAddress& address)
{
    return start(address, quint16(main.Ports().ImageServer));
}

bool ImageIntake::start(const QHostAddress& address, quint16 port)
{
    return server->listen(address, port);
}

void ImageIntake::stop()
{
    server->close();
}

QString ImageIntake::errorString() const
{
    return server->errorString();
}

bool ImageIntake::isSignedIn(const QString& address)
{
    if (!main.isDatabaseOpen())
        return false;
    try {
        return db::Connected(main.Connection()).hasAddress(address);
    } catch (const std::exception& error) {
        qCWarning(masterLog) << "sign-in of" << address << "not read:" << error.what();
        return false;
    }
}

namespace {
// A receiver's failure is its own: it must not end the connection or keep others from the block.
template <typename Receiver, typename... Arguments>
void handOver(const Receiver& receiver, Arguments&&... arguments)
{
    if (!receiver)
        return;
    guarded("a stream block's receiver", [&] { receiver(std::forward<Arguments>(arguments)...); });
}
} // namespace

void ImageIntake::route(const QString& address, const QByteArray& block)
{
    if (main.SittingPlanIntake && (main.SnapshotAddress.isEmpty() || main.SnapshotAddress == address)) {
        // One picture per request: the route ends with it.
        main.SittingPlanIntake = false;
        main.SnapshotAddress.clear();
        handOver(handlers.ShowSnapshot, block);
        return;
    }
    if (main.BigImageIntake)
        handOver(handlers.BigImage, block, address);
    if (main.ScreenshotIntake) {
        const bool speedBar = handlers.speedBarMode && handlers.speedBarMode();
        handOver(speedBar ? handlers.SpeedBarScreenShot : handlers.ScreenShot, block, address);
    }
    if (main.ProgramTreeIntake)
        handOver(handlers.WriteRegistryTree, block, address);
}

} // namespace varnel::master
