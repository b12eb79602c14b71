#pragma once
// One VNC (RFB) session to a pupil PC's VNC server, on libvncclient. The protocol runs on a
// thread of its own (the handshake blocks; afterwards a socket notifier in that thread reads the
// server's messages), so the window never waits for the network. Pictures are decoded there
// straight into the frame the window paints from (no copy: a full 1920x1080 picture is 8 MB); the
// frame's lock is held while a message is handled and the window's paint only tries it, so it
// never waits either. Input and clipboard go to the session through a queue that wakes its
// thread. Every signal arrives on the thread that owns this object, in the order the session
// produced it.
//
// Only the security types "None" and "VncAuth" are accepted. Every failure ends in `failed` with
// a German text that never holds the password.
#include "master/core/vnc/VncViewerSettings.h"

#include <QObject>
#include <QPointer>
#include <QThread>
#include <QRect>
#include <QSize>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

namespace varnel::master {

// The picture as the server sent it, in the pixel format asked for: 32 bits (0xffRRGGBB words),
// 16 bits (RGB 5-6-5) or 8 bits (BGR 2-3-3).
struct VncFrame {
    int width = 0, height = 0;
    int bitsPerPixel = 32;
    std::vector<unsigned char> pixels;
    int bytesPerLine() const { return width * bitsPerPixel / 8; }
    // 0xRRGGBB of one pixel (for tests and the benchmark).
    unsigned rgbAt(int x, int y) const;
};

class VncSession;
struct VncSharedState;

class VncConnection : public QObject {
    Q_OBJECT
public:
    enum class State { Closed, Connecting, Connected };
    // Seconds a connect or a stalled read may take before the session fails.
    static constexpr int ConnectTimeoutSeconds = 10;
    static constexpr int ReadTimeoutSeconds = 15;

    // RFB mouse buttons.
    enum Button { Left = 1, Middle = 2, Right = 4, WheelUp = 8, WheelDown = 16 };

    explicit VncConnection(QObject* parent = nullptr);
    ~VncConnection() override;

    // Closes any session and opens one to host:port with these settings (encoding, pixel format,
    // sharing, password, frame requests).
    void open(const QString& host, int port, const VncViewerSettings& settings);
    // Ends the session; nothing of it is signalled afterwards.
    void close();
    State state() const { return current; }

    // The relay switches, also while connected: `Keys`, `Mouse`, `Local`, `Server`, `Bell`.
    void setRelay(const VncViewerSettings& settings);
    const VncViewerSettings& settings() const { return active; }

    // Input from the teacher; dropped unless connected and the matching relay is on.
    void sendKey(unsigned keysym, bool down);
    void sendPointer(int x, int y, int buttonMask);
    // The teacher's clipboard (relayed when `Local` is on).
    void sendClipboard(const QString& text);

    // Runs `use` with the current frame while the session cannot change it. Never waits: false
    // (and `use` not run) while the session works on a message, which is then followed by
    // `frameUpdated`.
    bool tryWithFrame(const std::function<void(const VncFrame&)>& use) const;

signals:
    void connected(const QString& serverName);
    void failed(const QString& message);
    void frameResized(QSize size);
    void frameUpdated(QRect area);
    void bell();
    // The pupil PC's clipboard (only when `Server` is on).
    void serverClipboard(const QString& text);

private:
    void finishSession();

    std::shared_ptr<VncSharedState> shared;
    quint64 generation = 0; // of the session whose signals count
    std::vector<QPointer<QThread>> threads;
    State current = State::Closed;
    VncViewerSettings active;
};

} // namespace varnel::master
