#include "master/core/vnc/VncConnection.h"

#include "master/core/Logging.h"

#include <QSocketNotifier>
#include <QTimer>

#include <rfb/rfbclient.h>

#include <atomic>
#include <cstdarg>
#include <cstring>
#include <mutex>
#include <deque>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

namespace varnel::master {

// What the session's thread and the owner share: the frame the window paints, the teacher's input
// on its way to the session (with an eventfd that wakes the session's thread), and the socket the
// owner shuts down to wake a blocked handshake. It lives as long as either side holds it.
struct VncSharedState {
    struct Input {
        enum Kind { Key, Pointer, Clipboard } kind;
        unsigned keysym = 0;
        bool down = false;
        int x = 0, y = 0, buttonMask = 0;
        QByteArray latin1 = {};
    };

    mutable std::mutex frameMutex;
    VncFrame frame;
    std::mutex inputMutex;
    std::deque<Input> input;
    const int wakeFd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    std::mutex socketMutex;
    int socket = -1;
    std::atomic<bool> cancelled{false};

    ~VncSharedState()
    {
        if (wakeFd >= 0)
            ::close(wakeFd);
    }
    void post(Input event)
    {
        {
            const std::lock_guard lock(inputMutex);
            input.push_back(std::move(event));
        }
        wake();
    }
    void wake()
    {
        const std::uint64_t one = 1;
        [[maybe_unused]] const auto written = ::write(wakeFd, &one, sizeof one);
    }
    std::deque<Input> takeInput()
    {
        std::uint64_t count = 0;
        [[maybe_unused]] const auto read = ::read(wakeFd, &count, sizeof count);
        const std::lock_guard lock(inputMutex);
        return std::exchange(input, {});
    }
    void cancel()
    {
        cancelled = true;
        {
            const std::lock_guard lock(socketMutex);
            if (socket >= 0)
                ::shutdown(socket, SHUT_RDWR); // wakes a handshake that waits for the server
        }
        wake();
    }
    void publishSocket(int fd)
    {
        const std::lock_guard lock(socketMutex);
        socket = fd;
    }
};

unsigned VncFrame::rgbAt(int x, int y) const
{
    if (x < 0 || y < 0 || x >= width || y >= height)
        return 0;
    const unsigned char* p = pixels.data() + std::size_t(y) * std::size_t(bytesPerLine()) + std::size_t(x) * std::size_t(bitsPerPixel / 8);
    switch (bitsPerPixel) {
    case 8: { // BGR 2-3-3
        const unsigned v = p[0];
        return ((v & 7) * 255 / 7) << 16 | (((v >> 3) & 7) * 255 / 7) << 8 | ((v >> 6) & 3) * 255 / 3;
    }
    case 16: { // RGB 5-6-5
        const unsigned v = unsigned(p[0]) | unsigned(p[1]) << 8;
        return ((v >> 11) * 255 / 31) << 16 | (((v >> 5) & 63) * 255 / 63) << 8 | (v & 31) * 255 / 31;
    }
    default:
        return (unsigned(p[0]) | unsigned(p[1]) << 8 | unsigned(p[2]) << 16);
    }
}

namespace {

const QString Unreachable = QStringLiteral("Der VNC-Server von %1 ist auf Port %2 nicht erreichbar.");
const QString MissingPassword =
    QStringLiteral("Der VNC-Server verlangt ein Passwort, aber in \"VarnelVNC.INI\" ist keines eingetragen.");
const QString WrongPassword = QStringLiteral("Die Anmeldung am VNC-Server ist fehlgeschlagen: das VNC-Passwort wurde abgelehnt.");
const QString NoSecurityType =
    QStringLiteral("Der VNC-Server bietet kein Anmeldeverfahren an, das der Viewer beherrscht (nur \"None\" und \"VncAuth\").");
const QString HandshakeFailed = QStringLiteral("Der VNC-Server hat die Anmeldung abgebrochen oder antwortet nicht.");
const QString BadFramebuffer = QStringLiteral("Der VNC-Server meldet eine ungültige Bildschirmgröße.");
const QString ConnectionLost = QStringLiteral("Die Verbindung zum VNC-Server wurde unterbrochen.");

constexpr int MaxFrameSide = 16384;

// The encodings offered after the primary one, best first.
const char* const OwnEncodings[] = {"tight", "zrle", "ultra", "copyrect", "hextile", "zlib", "corre", "rre", "raw"};

const char* encodingName(int number)
{
    switch (number) {
    case 0: return "raw";
    case 1: return "copyrect";
    case 2: return "rre";
    case 4: return "corre";
    case 5: return "hextile";
    default: return nullptr;
    }
}

std::string encodingsString(std::optional<int> primary)
{
    const char* first = primary ? encodingName(*primary) : nullptr;
    std::string list = first ? first : "";
    for (const char* name : OwnEncodings) {
        if (first && std::strcmp(name, first) == 0)
            continue;
        if (!list.empty())
            list += ' ';
        list += name;
    }
    return list;
}

} // namespace

// The libvncclient session; lives on its own thread, from the handshake to the end.
class VncSession : public QObject {
    Q_OBJECT
public:
    VncSession(QString host, int port, const VncViewerSettings& settings, std::shared_ptr<VncSharedState> shared)
        : host(std::move(host)), port(port), settings(settings), shared(std::move(shared)),
          password(settings.PASSWORD.toStdString()), encodings(encodingsString(settings.primaryEncoding()))
    {
    }
    ~VncSession() override
    {
        cleanUp();
        std::fill(password.begin(), password.end(), '\0');
    }

    void start();

    // What the session tells its owner, in order.
    struct Event {
        enum Kind { Connected, Failed, Resized, Updated, Bell, ServerClipboard } kind;
        QString text = {}; // the server's name, the failure, the clipboard
        QRect area = {};   // the frame's size, or the changed part
    };

signals:
    void happened(const VncSession::Event& event);
    void ended();

private:
    static VncSession* of(rfbClient* client) { return static_cast<VncSession*>(rfbClientGetClientData(client, &clientTag)); }
    static rfbBool mallocFrameBuffer(rfbClient* client);
    static void gotUpdate(rfbClient* client, int x, int y, int w, int h);
    static void finishedUpdate(rfbClient* client);
    static char* getPassword(rfbClient* client);
    static void gotBell(rfbClient* client) { emit of(client)->happened({Event::Bell}); }
    static void gotCutText(rfbClient* client, const char* text, int length);
    static void logLine(const char* format, ...);

    bool handshake(QString& failure);
    template <class Work> bool withFrameLocked(Work work)
    {
        std::unique_lock lock(shared->frameMutex);
        frameLock = &lock;
        const bool ok = work();
        frameLock = nullptr;
        return ok;
    }
    QString handshakeFailure() const;
    void readMessages();
    void allowUpdateRequests(bool allowed);
    bool sendUpdateRequest(bool incremental);
    void requestUpdate(bool incremental);
    void drainInput();
    void afterInput();
    void present();
    void fail(const QString& message);
    void finish();
    void cleanUp();

    static inline int clientTag = 0;
    static thread_local VncSession* logging;

    QString host;
    int port;
    VncViewerSettings settings;
    std::shared_ptr<VncSharedState> shared;
    std::string password;
    std::string encodings;
    rfbClient* client = nullptr;
    QRect dirty; // changed since the window was last told
    // The frame's lock while libvncclient works on this session's messages: the frame is its
    // framebuffer, so the window reads it only between two messages.
    std::unique_lock<std::mutex>* frameLock = nullptr;
    QSocketNotifier* notifier = nullptr;
    QSocketNotifier* inputNotifier = nullptr;
    QTimer* requestTimer = nullptr;
    bool updatePending = false;
    bool passwordAsked = false;
    bool passwordMissing = false;
    bool finished = false;
    bool broken = false; // a write inside a libvncclient callback failed
    std::string log;
};

thread_local VncSession* VncSession::logging = nullptr;

void VncSession::logLine(const char* format, ...)
{
    char line[512];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(line, sizeof line, format, arguments);
    va_end(arguments);
    if (logging && logging->log.size() < 16384)
        logging->log += line;
    qCDebug(masterLog).noquote() << QString::fromLocal8Bit(line).trimmed();
}

rfbBool VncSession::mallocFrameBuffer(rfbClient* client)
{
    // Called by libvncclient while this session holds the frame's lock.
    VncSession* self = of(client);
    const int width = client->width, height = client->height;
    if (width <= 0 || height <= 0 || width > MaxFrameSide || height > MaxFrameSide)
        return FALSE;
    VncFrame& frame = self->shared->frame;
    frame.width = width;
    frame.height = height;
    frame.bitsPerPixel = client->format.bitsPerPixel;
    frame.pixels.assign(std::size_t(width) * std::size_t(height) * std::size_t(frame.bitsPerPixel / 8), 0);
    client->frameBuffer = frame.pixels.data();
    self->dirty = QRect();
    emit self->happened({Event::Resized, {}, QRect(0, 0, width, height)});
    return TRUE;
}

void VncSession::gotUpdate(rfbClient* client, int x, int y, int w, int h)
{
    VncSession* self = of(client);
    const QRect area = QRect(x, y, w, h).intersected(QRect(0, 0, client->width, client->height));
    if (area.isEmpty())
        return;
    self->dirty = self->dirty.united(area);
    if (self->settings.Drawing)
        self->present(); // each rectangle as it arrives
}

void VncSession::finishedUpdate(rfbClient* client)
{
    VncSession* self = of(client);
    self->updatePending = false;
    // Ask for the next picture before this one is drawn, so the server works while we draw.
    if (self->settings.Frames) {
        if (self->settings.FramesDelay <= 0)
            self->broken = !self->sendUpdateRequest(true) || self->broken;
        else
            self->requestTimer->start(self->settings.FramesDelay);
    }
    self->present();
}

char* VncSession::getPassword(rfbClient* client)
{
    VncSession* self = of(client);
    self->passwordAsked = true;
    if (self->password.empty()) {
        self->passwordMissing = true;
        return nullptr;
    }
    return ::strdup(self->password.c_str()); // freed by libvncclient
}

void VncSession::gotCutText(rfbClient* client, const char* text, int length)
{
    if (length > 0)
        emit of(client)->happened({Event::ServerClipboard, QString::fromLatin1(text, length)});
}

void VncSession::start()
{
    logging = this;
    static std::once_flag logHooks;
    std::call_once(logHooks, [] {
        rfbClientLog = &VncSession::logLine;
        rfbClientErr = &VncSession::logLine;
    });
    inputNotifier = new QSocketNotifier(shared->wakeFd, QSocketNotifier::Read, this);
    connect(inputNotifier, &QSocketNotifier::activated, this, &VncSession::drainInput);
    QString failure;
    if (!handshake(failure)) {
        if (!shared->cancelled)
            fail(failure);
        else
            finish();
        return;
    }
    requestTimer = new QTimer(this);
    requestTimer->setSingleShot(true);
    connect(requestTimer, &QTimer::timeout, this, [this] { requestUpdate(true); });
    notifier = new QSocketNotifier(client->sock, QSocketNotifier::Read, this);
    connect(notifier, &QSocketNotifier::activated, this, &VncSession::readMessages);
    emit happened({Event::Connected, QString::fromUtf8(client->desktopName ? client->desktopName : "")});
}

bool VncSession::handshake(QString& failure)
{
    const int bits = settings.bitsPerPixel();
    client = bits == 8 ? rfbGetClient(2, 3, 1) : bits == 16 ? rfbGetClient(5, 3, 2) : rfbGetClient(8, 3, 4);
    if (!client) {
        failure = HandshakeFailed;
        return false;
    }
    rfbPixelFormat& format = client->format;
    if (bits == 8) { // BGR 2-3-3, the classic 8-bit true colour of VNC viewers
        format.depth = 8;
        format.redMax = 7, format.greenMax = 7, format.blueMax = 3;
        format.redShift = 0, format.greenShift = 3, format.blueShift = 6;
    } else if (bits == 16) {
        format.depth = 16;
        format.redMax = 31, format.greenMax = 63, format.blueMax = 31;
        format.redShift = 11, format.greenShift = 5, format.blueShift = 0;
    } else { // the words Qt draws without converting (0xffRRGGBB)
        format.depth = 24;
        format.redMax = format.greenMax = format.blueMax = 255;
        format.redShift = 16, format.greenShift = 8, format.blueShift = 0;
    }
    format.trueColour = TRUE;
    format.bigEndian = FALSE;
    rfbClientSetClientData(client, &clientTag, this);
    client->appData.encodingsString = encodings.c_str();
    client->appData.shareDesktop = settings.Shared ? TRUE : FALSE;
    client->appData.useRemoteCursor = FALSE; // the server draws the pointer into the picture
    client->MallocFrameBuffer = &VncSession::mallocFrameBuffer;
    client->GotFrameBufferUpdate = &VncSession::gotUpdate;
    client->FinishedFrameBufferUpdate = &VncSession::finishedUpdate;
    client->GetPassword = &VncSession::getPassword;
    client->GetCredential = nullptr; // no security type that needs more than the VNC password
    client->Bell = &VncSession::gotBell;
    client->GotXCutText = &VncSession::gotCutText;
    client->canHandleNewFBSize = TRUE;
    client->connectTimeout = VncConnection::ConnectTimeoutSeconds;
    client->readTimeout = VncConnection::ReadTimeoutSeconds;
    const uint32_t accepted[] = {rfbNoAuth, rfbVncAuth};
    SetClientAuthSchemes(client, accepted, 2);

    const QByteArray hostBytes = host.toUtf8();
    if (!ConnectToRFBServer(client, hostBytes.constData(), port)) {
        failure = Unreachable.arg(host).arg(port);
        return false;
    }
    shared->publishSocket(client->sock);
    if (shared->cancelled)
        return false;
    if (!InitialiseRFBConnection(client)) {
        failure = handshakeFailure();
        return false;
    }
    client->width = client->si.framebufferWidth;
    client->height = client->si.framebufferHeight;
    if (!withFrameLocked([&] { return client->MallocFrameBuffer(client) != FALSE; })) {
        failure = BadFramebuffer;
        return false;
    }
    if (!SetFormatAndEncodings(client)) {
        failure = ConnectionLost;
        return false;
    }
    client->updateRect.x = client->updateRect.y = 0;
    client->updateRect.w = client->width;
    client->updateRect.h = client->height;
    // Every further request is this session's own (`Frames`, `FramesDelay`).
    allowUpdateRequests(false);
    if (!sendUpdateRequest(false)) {
        failure = ConnectionLost;
        return false;
    }
    return true;
}

QString VncSession::handshakeFailure() const
{
    if (passwordMissing)
        return MissingPassword;
    if (passwordAsked)
        return WrongPassword;
    if (log.find("authentication scheme") != std::string::npos || log.find("security type") != std::string::npos)
        return NoSecurityType;
    return HandshakeFailed;
}

void VncSession::allowUpdateRequests(bool allowed)
{
    // libvncclient asks for the next picture after each one by itself unless the server is
    // thought not to take update requests; this session decides when to ask.
    auto& mask = client->supportedMessages.client2server[rfbFramebufferUpdateRequest / 8];
    const auto bit = uint8_t(1u << (rfbFramebufferUpdateRequest % 8));
    mask = allowed ? uint8_t(mask | bit) : uint8_t(mask & ~bit);
}

bool VncSession::sendUpdateRequest(bool incremental)
{
    allowUpdateRequests(true);
    const bool sent = SendFramebufferUpdateRequest(client, 0, 0, client->width, client->height, incremental ? TRUE : FALSE);
    allowUpdateRequests(false);
    updatePending = sent;
    return sent;
}

void VncSession::requestUpdate(bool incremental)
{
    if (!client || finished)
        return;
    if (!sendUpdateRequest(incremental))
        fail(ConnectionLost);
}

void VncSession::readMessages()
{
    if (finished)
        return;
    do {
        if (!withFrameLocked([&] { return HandleRFBServerMessage(client) != FALSE; }) || broken) {
            fail(ConnectionLost);
            return;
        }
        allowUpdateRequests(false);
    } while (client->buffered > 0);
}

void VncSession::afterInput()
{
    // Without `Frames` the picture follows the teacher's own actions only.
    if (!settings.Frames && !updatePending)
        requestUpdate(true);
}

void VncSession::drainInput()
{
    std::deque<VncSharedState::Input> events = shared->takeInput();
    if (shared->cancelled)
        return finish();
    if (!notifier || finished)
        return; // still in the handshake: the teacher cannot have seen a picture yet
    for (VncSharedState::Input& event : events) {
        bool sent = true;
        switch (event.kind) {
        case VncSharedState::Input::Key:
            sent = SendKeyEvent(client, event.keysym, event.down ? TRUE : FALSE);
            break;
        case VncSharedState::Input::Pointer:
            sent = SendPointerEvent(client, event.x, event.y, event.buttonMask);
            break;
        case VncSharedState::Input::Clipboard:
            sent = SendClientCutText(client, event.latin1.data(), int(event.latin1.size()));
            break;
        }
        if (!sent)
            return fail(ConnectionLost);
    }
    if (!events.empty())
        afterInput();
}

void VncSession::present()
{
    if (dirty.isEmpty())
        return;
    emit happened({Event::Updated, {}, dirty});
    dirty = QRect();
    // Let the window draw between two rectangles (progressive drawing).
    if (frameLock && frameLock->owns_lock()) {
        frameLock->unlock();
        frameLock->lock();
    }
}

void VncSession::fail(const QString& message)
{
    if (finished)
        return;
    qCInfo(masterLog) << "session with" << host << "port" << port << "ended:" << message;
    emit happened({Event::Failed, message});
    finish();
}

void VncSession::finish()
{
    if (finished)
        return;
    finished = true;
    cleanUp();
    emit ended();
}

void VncSession::cleanUp()
{
    delete notifier;
    notifier = nullptr;
    delete inputNotifier;
    inputNotifier = nullptr;
    if (client) {
        shared->publishSocket(-1);
        rfbClientCleanup(client); // closes the socket; the framebuffer is the shared frame
        client = nullptr;
    }
}

VncConnection::VncConnection(QObject* parent) : QObject(parent)
{
}

VncConnection::~VncConnection()
{
    close();
    for (const QPointer<QThread>& thread : threads)
        if (thread)
            thread->wait((ConnectTimeoutSeconds + 2) * 1000);
}

void VncConnection::open(const QString& host, int port, const VncViewerSettings& settings)
{
    close();
    active = settings;
    shared = std::make_shared<VncSharedState>();
    auto* thread = new QThread;
    thread->setObjectName(QStringLiteral("vnc-session"));
    auto* session = new VncSession(host, port, settings, shared);
    session->moveToThread(thread);
    const quint64 mine = ++generation;
    connect(thread, &QThread::started, session, &VncSession::start);
    connect(session, &VncSession::ended, thread, &QThread::quit, Qt::DirectConnection);
    connect(thread, &QThread::finished, session, &QObject::deleteLater);
    connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    connect(session, &VncSession::happened, this, [this, mine](const VncSession::Event& event) {
        if (mine != generation)
            return; // a session that was closed
        switch (event.kind) {
        case VncSession::Event::Connected:
            current = State::Connected;
            emit connected(event.text);
            break;
        case VncSession::Event::Failed:
            finishSession();
            emit failed(event.text);
            break;
        case VncSession::Event::Resized:
            emit frameResized(event.area.size());
            break;
        case VncSession::Event::Updated:
            emit frameUpdated(event.area);
            break;
        case VncSession::Event::Bell:
            if (active.Bell)
                emit bell();
            break;
        case VncSession::Event::ServerClipboard:
            if (active.Server)
                emit serverClipboard(event.text);
            break;
        }
    });
    std::erase_if(threads, [](const QPointer<QThread>& t) { return t.isNull(); });
    threads.emplace_back(thread);
    current = State::Connecting;
    thread->start();
}

void VncConnection::finishSession()
{
    ++generation;
    current = State::Closed;
}

void VncConnection::close()
{
    if (current == State::Closed)
        return;
    shared->cancel();
    finishSession();
}

void VncConnection::setRelay(const VncViewerSettings& settings)
{
    active.Keys = settings.Keys;
    active.Mouse = settings.Mouse;
    active.Local = settings.Local;
    active.Server = settings.Server;
    active.Bell = settings.Bell;
}

void VncConnection::sendKey(unsigned keysym, bool down)
{
    if (current != State::Connected || !active.Keys)
        return;
    shared->post({VncSharedState::Input::Key, keysym, down});
}

void VncConnection::sendPointer(int x, int y, int buttonMask)
{
    if (current != State::Connected || !active.Mouse)
        return;
    VncSharedState::Input event{VncSharedState::Input::Pointer};
    event.x = x, event.y = y, event.buttonMask = buttonMask;
    shared->post(std::move(event));
}

void VncConnection::sendClipboard(const QString& text)
{
    if (current != State::Connected || !active.Local || text.isEmpty())
        return;
    VncSharedState::Input event{VncSharedState::Input::Clipboard};
    event.latin1 = text.toLatin1();
    shared->post(std::move(event));
}

bool VncConnection::tryWithFrame(const std::function<void(const VncFrame&)>& use) const
{
    if (!shared) {
        use(VncFrame{});
        return true;
    }
    std::unique_lock lock(shared->frameMutex, std::try_to_lock);
    if (!lock.owns_lock())
        return false;
    use(shared->frame);
    return true;
}

} // namespace varnel::master

#include "VncConnection.moc"
