#pragma once
// `GiveScreen` on the pupil PC: captures the whole screen and compresses it as JPEG on a worker
// thread (a full screen takes milliseconds the command queue should not wait for), then sends it
// as one `ScreenImage` block on a fresh connection to the master's `ImagePort`. Pictures are
// sent in the order they were asked for. No failure is reported to the master: a picture that
// cannot be made or sent is dropped.
#include "platform/ScreenCapture.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QThread>

#include <functional>
#include <map>
#include <memory>
#include <string>

namespace varnel::client {

class ScreenSender : public QObject {
    Q_OBJECT
public:
    // Makes the capture on the worker thread, the first time a picture is asked for (an X11
    // connection belongs to the thread that uses it).
    using CaptureFactory = std::function<std::unique_ptr<ScreenCapture>()>;

    static constexpr int ConnectTimeoutMs = 3000;

    explicit ScreenSender(CaptureFactory makeCapture, QObject* parent = nullptr);
    ~ScreenSender() override;

    // The quality that a `GiveScreen` line asks for: item 1 as a 32-bit integer, or the
    // default when it is missing or not an integer.
    static int qualityFromField(const std::string& item);

    // Captures, compresses at `quality` (see JpegCodec::encoderQuality) and sends the picture to
    // `host`:`port`.
    void GiveScreen(int quality, const QString& host, quint16 port);

signals:
    void pictureSent(qint64 jpegBytes);
    void pictureDropped(const QString& reason);

    // To the worker (queued).
    void captureRequested(quint64 id, int quality);

private:
    struct Target {
        QString host;
        quint16 port;
    };
    void onEncoded(quint64 id, const QByteArray& jpeg);
    void onFailed(quint64 id, const QString& reason);
    void send(const Target& target, const QByteArray& jpeg);

    QThread thread_;
    quint64 nextId_ = 0;
    std::map<quint64, Target> targets_;
};

// Lives on the sender's worker thread: one capture object, one picture at a time.
class ScreenCaptureWorker : public QObject {
    Q_OBJECT
public:
    explicit ScreenCaptureWorker(ScreenSender::CaptureFactory makeCapture) : makeCapture_(std::move(makeCapture)) {}
    void captureAndEncode(quint64 id, int quality);

signals:
    void encoded(quint64 id, const QByteArray& jpeg);
    void failed(quint64 id, const QString& reason);

private:
    ScreenSender::CaptureFactory makeCapture_;
    std::unique_ptr<ScreenCapture> capture_;
};

} // namespace varnel::client
