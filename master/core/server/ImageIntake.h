#pragma once
// The routing of the stream intake: every block from `ImagePort` goes where the four intake flags
// of the central object say, with its sender's address. Blocks are taken only from addresses of
// signed-in PCs. A receiver that is not set is skipped.
#include "master/core/net/ImageServer.h"

#include <QByteArray>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>

namespace varnel::master {

class TMainObject;

class ImageIntake : public QObject {
    Q_OBJECT
public:
    using PictureReceiver = std::function<void(const QByteArray& block, const QString& address)>;

    struct Receivers {
        // The live seat plan's snapshot: the one block `SittingPlanIntake` waits for (from
        // `SnapshotAddress` when that is set), after which the flag is off.
        std::function<void(const QByteArray& block)> ShowSnapshot;
        // `TBigImageThread`: the big view under remote control.
        PictureReceiver BigImage;
        // `TGetScreenShotThread` of the speed bar, and whether the main window is in speed-bar mode.
        PictureReceiver SpeedBarScreenShot;
        std::function<bool()> speedBarMode;
        // `TScreenShotThread` of the thumbnail grid.
        PictureReceiver ScreenShot;
        // `TWriteRegistryTreeThread`: a program tree for the room of the program-tree request
        // (by default stored through ProgramTreeWriter).
        PictureReceiver WriteRegistryTree;
    };

    explicit ImageIntake(TMainObject& main, QObject* parent = nullptr);
    ~ImageIntake() override;

    Receivers& receivers() { return handlers; }

    // Listens on `ImagePort` of the central object's base port.
    bool start(const QHostAddress& address = QHostAddress::Any);
    bool start(const QHostAddress& address, quint16 port);
    QString errorString() const;
    void stop();

    // True when a PC at this address is signed in.
    bool isSignedIn(const QString& address);
    // Hands one block on by the flags as they are now.
    void route(const QString& address, const QByteArray& block);

signals:
    void dropped(const QString& address, const QString& reason);

private:
    TMainObject& main;
    Receivers handlers;
    net::ImageServer* server;
};

} // namespace varnel::master
