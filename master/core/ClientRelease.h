#pragma once
// "Clients beim Beenden des Masters freigeben" (`ResetOnClose`) as the console ends: every PC
// signed in to it gets a profile that lifts all its restrictions, the lock screen, the kiosk
// browser and the Internet lock included, so the next class finds free PCs and not what the
// console no longer shows. A PC that cannot be reached keeps its locks until a console frees it.
// The profiles go out side by side through the shared command queue, each within its connect
// time-out; the caller hears once every one has its outcome. Main thread only.
#include <QObject>
#include <QStringList>

#include <functional>

namespace varnel::master {

class TMainObject;

class ClientRelease : public QObject {
    Q_OBJECT
public:
    explicit ClientRelease(TMainObject& main, QObject* parent = nullptr);

    // Sends the freeing profile to every signed-in PC; `done` is called (from the event loop)
    // with the names of the PCs it did not reach once all have their outcome. False, with
    // nothing sent and `done` never called, when no PC is signed in or the list cannot be read.
    bool ReleaseAll(std::function<void(QStringList notReached)> done);

private:
    TMainObject& main;
};

} // namespace varnel::master
