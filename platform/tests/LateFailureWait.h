#pragma once
// Tests only: what an opener tells late, from the event loop, once the program it started has
// ended (it leaves the file `ended` then), or after ten seconds.
#include <QCoreApplication>
#include <QElapsedTimer>

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <thread>

namespace varnel::testing {

using TellLate = std::function<void(const std::string& reason)>;

// `start` starts the opener with the callback it is to tell; the watcher tells the end a moment
// after the program left its mark, so half a second more is given then.
inline std::optional<std::string> lateFailureOf(
    const std::function<void(TellLate)>& start, const std::filesystem::path& ended)
{
    static int argc = 1;
    static char name[] = "platform-tests";
    static char* argv[] = {name, nullptr};
    static QCoreApplication* app = QCoreApplication::instance() ? nullptr : new QCoreApplication(argc, argv);
    (void)app;
    std::optional<std::string> told;
    start([&told](const std::string& reason) { told = reason; });
    QElapsedTimer clock;
    clock.start();
    qint64 endedAt = -1;
    while (!told && clock.elapsed() < 10000 && (endedAt < 0 || clock.elapsed() - endedAt < 500)) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        if (endedAt < 0 && std::filesystem::exists(ended))
            endedAt = clock.elapsed();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return told;
}

} // namespace varnel::testing
