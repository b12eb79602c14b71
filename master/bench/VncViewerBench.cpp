// The master's VNC viewer against a stock Debian viewer (xtightvncviewer), both against the same
// x11vnc on a private 1920x1080 Xvfb: the time from a full-screen change on the pupil's display
// until the viewer's window shows it, the viewer's CPU time per such change, and its share of one
// core while the screen changes 25 times a second. Each viewer runs alone on a second private Xvfb
// (the teacher's screen); its window shows the picture unscaled at (0, 0), so three marker squares
// of the changed picture are read back from the teacher's screen.
//
// "master-vnc-viewer-bench [ROUNDS]"; needs x11vnc and xtightvncviewer.
#include "platform/testing/SampleScreens.h"
#include "platform/testing/XvfbServer.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <QCoreApplication>
#include <QProcess>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <unistd.h>

using namespace varnel;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int Width = 1920, Height = 1080;
constexpr int VncPort = 48795;
constexpr int MarkerSize = 48;
const int Markers[3][2] = {{100, 100}, {Width / 2, Height / 2}, {Width - 150, Height - 120}};
const unsigned long MarkerColours[2] = {0xE02020, 0x2040E0};

// A program on `display`, its output dropped.
class Program {
public:
    Program(const std::vector<std::string>& arguments, const std::string& display, const QString& log = QProcess::nullDevice())
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("DISPLAY"), QString::fromStdString(display));
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        process.setProcessEnvironment(environment);
        process.setStandardOutputFile(QProcess::nullDevice());
        process.setStandardErrorFile(log);
        QStringList rest;
        for (std::size_t i = 1; i < arguments.size(); ++i)
            rest << QString::fromStdString(arguments[i]);
        process.start(QString::fromStdString(arguments[0]), rest);
        if (!process.waitForStarted())
            throw std::runtime_error("cannot start " + arguments[0]);
    }
    ~Program()
    {
        process.terminate();
        if (!process.waitForFinished(3000))
            process.kill();
        process.waitForFinished(1000);
    }
    pid_t pid() const { return pid_t(process.processId()); }

private:
    QProcess process;
};

// CPU seconds (user + system) the process has used so far.
double cpuSeconds(pid_t pid)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    std::istringstream fields(text.substr(text.rfind(')') + 2));
    std::string field;
    unsigned long long utime = 0, stime = 0;
    for (int i = 3; i <= 15 && fields >> field; ++i) {
        if (i == 14)
            utime = std::stoull(field);
        if (i == 15)
            stime = std::stoull(field);
    }
    return double(utime + stime) / double(sysconf(_SC_CLK_TCK));
}

// The pupil's screen: a full-screen window that shows one of two busy desktops, each with the
// three markers in its own colour.
class PupilScreen {
public:
    explicit PupilScreen(const std::string& name) : display(XOpenDisplay(name.c_str()))
    {
        const int screen = DefaultScreen(display);
        XSetWindowAttributes attributes{};
        attributes.override_redirect = True;
        window = XCreateWindow(display, DefaultRootWindow(display), 0, 0, Width, Height, 0, CopyFromParent, InputOutput,
                               CopyFromParent, CWOverrideRedirect, &attributes);
        XMapRaised(display, window);
        for (int variant = 0; variant < 2; ++variant) {
            Bitmap picture = testing::desktopLikePicture(Width, Height, variant == 0 ? 6 : 5);
            for (const auto& marker : Markers)
                for (int y = marker[1]; y < marker[1] + MarkerSize; ++y)
                    for (int x = marker[0]; x < marker[0] + MarkerSize; ++x) {
                        std::uint8_t* p = picture.row(y) + x * 4;
                        p[0] = MarkerColours[variant] & 0xFF;
                        p[1] = (MarkerColours[variant] >> 8) & 0xFF;
                        p[2] = (MarkerColours[variant] >> 16) & 0xFF;
                    }
            pixmaps[variant] = XCreatePixmap(display, window, Width, Height, 24);
            XImage* image = XCreateImage(display, DefaultVisual(display, screen), 24, ZPixmap, 0,
                                         reinterpret_cast<char*>(picture.pixels.data()), Width, Height, 32, picture.bytesPerLine());
            XPutImage(display, pixmaps[variant], DefaultGC(display, screen), image, 0, 0, 0, 0, Width, Height);
            image->data = nullptr;
            XDestroyImage(image);
        }
        show(0);
    }
    ~PupilScreen() { XCloseDisplay(display); }
    void show(int variant)
    {
        XCopyArea(display, pixmaps[variant], window, DefaultGC(display, DefaultScreen(display)), 0, 0, Width, Height, 0, 0);
        XSync(display, False);
    }

private:
    Display* display;
    Window window;
    Pixmap pixmaps[2];
};

// The teacher's screen, read back at the markers.
class TeacherScreen {
public:
    explicit TeacherScreen(const std::string& name) : display(XOpenDisplay(name.c_str())) {}
    ~TeacherScreen() { XCloseDisplay(display); }
    // The viewer's window is the largest window on the screen; the picture starts at its corner.
    void locateViewer()
    {
        Window root = 0, parent = 0, *children = nullptr;
        unsigned count = 0;
        XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count);
        int largest = 0;
        for (unsigned i = 0; i < count; ++i) {
            XWindowAttributes attributes;
            if (XGetWindowAttributes(display, children[i], &attributes) && attributes.map_state == IsViewable
                && attributes.width * attributes.height > largest) {
                largest = attributes.width * attributes.height;
                originX = attributes.x;
                originY = attributes.y;
            }
        }
        if (children)
            XFree(children);
    }
    bool shows(int variant)
    {
        for (const auto& marker : Markers) {
            XImage* image = XGetImage(display, DefaultRootWindow(display), originX + marker[0] + MarkerSize / 2,
                                      originY + marker[1] + MarkerSize / 2, 1, 1, AllPlanes, ZPixmap);
            if (!image)
                return false;
            const unsigned long pixel = XGetPixel(image, 0, 0) & 0xFFFFFF;
            XDestroyImage(image);
            if (!near(pixel, MarkerColours[variant]))
                return false;
        }
        return true;
    }
    // Milliseconds until the variant shows, or nothing after `timeoutMs`.
    std::optional<double> waitFor(int variant, Clock::time_point since, int timeoutMs)
    {
        while (Clock::now() - since < std::chrono::milliseconds(timeoutMs)) {
            if (originX < 0)
                locateViewer();
            if (originX >= 0 && shows(variant))
                return std::chrono::duration<double, std::milli>(Clock::now() - since).count();
            std::this_thread::sleep_for(std::chrono::microseconds(250));
        }
        return std::nullopt;
    }

private:
    static bool near(unsigned long a, unsigned long b)
    {
        for (int shift : {0, 8, 16})
            if (std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)) > 40)
                return false;
        return true;
    }
    Display* display;
    int originX = -1, originY = -1;
};

struct Result {
    double medianMs = 0, p90Ms = 0, cpuMsPerChange = 0, steadyCpuPercent = 0, steadyWithServerPercent = 0;
    int missed = 0;
};

// The X server of a display ":N": the process named in its lock file.
pid_t serverOf(const std::string& display)
{
    std::ifstream lock("/tmp/.X" + display.substr(1) + "-lock");
    long pid = 0;
    lock >> pid;
    return pid_t(pid);
}

Result measure(const std::vector<std::string>& viewer, const std::string& teacherName, PupilScreen& pupil, int rounds)
{
    TeacherScreen teacher(teacherName);
    pupil.show(0);
    const Program program(viewer, teacherName);
    const pid_t pid = program.pid();
    if (!teacher.waitFor(0, Clock::now(), 20000))
        throw std::runtime_error("the viewer " + viewer[0] + " shows no picture");
    std::this_thread::sleep_for(std::chrono::seconds(1));
    Result result;
    std::vector<double> latencies;
    const double cpuBefore = cpuSeconds(pid);
    for (int round = 1; round <= rounds; ++round) {
        const int variant = round % 2;
        pupil.show(variant);
        const auto shown = teacher.waitFor(variant, Clock::now(), 5000);
        if (shown)
            latencies.push_back(*shown);
        else
            ++result.missed;
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
    }
    result.cpuMsPerChange = (cpuSeconds(pid) - cpuBefore) * 1000.0 / rounds;
    std::sort(latencies.begin(), latencies.end());
    if (!latencies.empty()) {
        result.medianMs = latencies[latencies.size() / 2];
        result.p90Ms = latencies[std::min(latencies.size() - 1, latencies.size() * 9 / 10)];
    }
    // A steadily changing screen: 25 full-screen changes a second for 10 seconds.
    const pid_t teacherServer = serverOf(teacherName);
    const double steadyBefore = cpuSeconds(pid), serverBefore = cpuSeconds(teacherServer);
    const auto start = Clock::now();
    for (int change = 0; change < 250; ++change) {
        pupil.show(change % 2);
        std::this_thread::sleep_until(start + std::chrono::milliseconds(40 * (change + 1)));
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    result.steadyCpuPercent = (cpuSeconds(pid) - steadyBefore) * 100.0 / seconds;
    // Drawing that a viewer leaves to the X server (fills, copies, image puts) costs the teacher's
    // PC as well.
    result.steadyWithServerPercent = result.steadyCpuPercent + (cpuSeconds(teacherServer) - serverBefore) * 100.0 / seconds;
    return result;
}

std::string peerProgram(const char* argv0)
{
    std::string path(argv0);
    const auto slash = path.rfind('/');
    return (slash == std::string::npos ? std::string(".") : path.substr(0, slash)) + "/master-vnc-viewer-peer";
}

} // namespace

int main(int argc, char** argv)
{
    const int rounds = argc > 1 ? std::max(4, std::atoi(argv[1])) : 40;
    testing::XvfbServer pupilDisplay(Width, Height, 190, 194);
    testing::XvfbServer teacherDisplay(Width + 128, Height + 120, 195, 199);
    PupilScreen pupil(pupilDisplay.name());
    QCoreApplication application(argc, argv);
    const Program server({"x11vnc", "-display", pupilDisplay.name(), "-rfbport", std::to_string(VncPort), "-localhost",
                          "-forever", "-shared", "-norc", "-nopw", "-nocursor"},
                         pupilDisplay.name(), QString::fromLocal8Bit(std::getenv("VNC_BENCH_SERVER_LOG") ? std::getenv("VNC_BENCH_SERVER_LOG") : "/dev/null"));
    std::this_thread::sleep_for(std::chrono::seconds(4));
    const std::string port = std::to_string(VncPort);
    struct Candidate {
        const char* name;
        std::vector<std::string> command;
    };
    const Candidate viewers[] = {
        {"Varnel viewer (Tight, JPEG quality 5)", {peerProgram(argv[0]), "127.0.0.1", port}},
        {"xtightvncviewer 1.3.10 (Tight, JPEG quality 5)",
         {"xtightvncviewer", "-encodings", "tight copyrect", "-quality", "5", "-compresslevel", "3", "-nocursorshape",
          "127.0.0.1::" + port}},
    };
    std::printf("full-screen changes of a busy 1920x1080 desktop, %d rounds; steady: 25 changes/s for 10 s\n", rounds);
    std::printf("%-48s %10s %10s %14s %12s %14s %7s\n", "viewer", "median ms", "p90 ms", "CPU ms/change", "steady CPU",
                "+ X server", "missed");
    int status = 0;
    for (const Candidate& viewer : viewers) {
        try {
            const Result r = measure(viewer.command, teacherDisplay.name(), pupil, rounds);
            std::printf("%-48s %10.1f %10.1f %14.2f %11.1f%% %13.1f%% %7d\n", viewer.name, r.medianMs, r.p90Ms,
                        r.cpuMsPerChange, r.steadyCpuPercent, r.steadyWithServerPercent, r.missed);
        } catch (const std::exception& error) {
            std::printf("%-48s %s\n", viewer.name, error.what());
            status = 1;
        }
        std::fflush(stdout);
    }
    return status;
}
