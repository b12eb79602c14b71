#pragma once
// The windows behind the extras window's four buttons. Each area registers the opener of its
// window when it is built; until then its button stays disabled. An opener shows its window and
// calls `closed` when the teacher has closed it: the extras window waits for that, without an
// event loop of its own. Main thread only.
#include <QObject>

#include <array>
#include <functional>

namespace varnel::master::admin {

class ExtrasOpeners : public QObject {
    Q_OBJECT

public:
    // The buttons from top to bottom: "Aufgaben", "Räume", "Klassen", "Sitzpläne".
    enum class Extra { Aufgaben, Raeume, Klassen, Sitzplaene };
    static constexpr int Count = 4;
    using Opener = std::function<void(std::function<void()> closed)>;

    explicit ExtrasOpeners(QObject* parent = nullptr) : QObject(parent) {}

    void registerOpener(Extra which, Opener opener);
    bool has(Extra which) const { return bool(openers[std::size_t(which)]); }
    // Opens the window; false when none is registered or one of them is still open.
    bool open(Extra which);
    bool isWaiting() const { return waiting; }

signals:
    void openersChanged();
    // A window opened (true) or the one open was closed (false).
    void waitingChanged(bool waiting);

private:
    std::array<Opener, Count> openers;
    bool waiting = false;
};

} // namespace varnel::master::admin
