#pragma once
// Tests only: the registration dialogs' messages written down instead of shown. Every message is
// acknowledged at once; the install dialog runs `install` (when set) and closes, reporting
// `installFailures` as its failed steps.
#include "client/core/RegistrationPrompt.h"

#include <QStringList>

namespace varnel::client::test {

class RecordingPrompt : public RegistrationPrompt {
public:
    void information(const QString& text, std::function<void()> then) override { record("info: " + text, then); }
    void error(const QString& text, std::function<void()> then) override { record("error: " + text, then); }
    void showInstallOptions(std::function<void(const QStringList&)> done) override
    {
        if (install)
            install();
        record(QStringLiteral("install"), [this, done] { done(installFailures); });
    }

    QStringList shown;
    std::function<void()> install;
    QStringList installFailures;

private:
    void record(const QString& text, const std::function<void()>& then)
    {
        shown << text;
        if (then)
            then();
    }
};

} // namespace varnel::client::test
