#pragma once
// The dialogs that start-up shows, each answered through a callback so that no dialog runs a
// nested event loop. The main window shows the real ones; tests answer them directly.
#include <QString>
#include <functional>

namespace varnel::master {

class StartupDialogs {
public:
    virtual ~StartupDialogs() = default;
    // The settings dialog, when the settings name no database folder; true when it was saved.
    virtual void editSettings(std::function<void(bool saved)> done) = 0;
    // The message that ends the program; `done` runs when the teacher has read it.
    virtual void showFatalError(const QString& text, std::function<void()> done) = 0;
    // The first start's dialog that creates the administrator's account; true when created.
    virtual void createAdministrator(std::function<void(bool created)> done) = 0;
    // The teacher sign-in; true when a teacher has signed in.
    virtual void signIn(std::function<void(bool signedIn)> done) = 0;
};

} // namespace varnel::master
