#pragma once
// How the registration dialogs speak to the person at the pupil PC: message boxes and the install
// dialog, each reporting through a callback when it has closed, so nothing waits in between.
// Texts use "\r" between lines, as the system writes them.
#include <QString>
#include <QStringList>

#include <functional>

namespace varnel::client {

class RegistrationPrompt {
public:
    virtual ~RegistrationPrompt() = default;
    virtual void information(const QString& text, std::function<void()> then = {}) = 0;
    virtual void error(const QString& text, std::function<void()> then = {}) = 0;
    // Shows the install dialog; `done` runs when it has closed and done its work, with each step
    // of that work that failed (named, with its reason).
    virtual void showInstallOptions(std::function<void(const QStringList& failedSteps)> done) = 0;
};

} // namespace varnel::client
