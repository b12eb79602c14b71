#include "platform/ui/HelpTopics.h"

#include "platform/HelpOpener.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>

#include <cstdio>
#include <string>

namespace varnel {

namespace {

// Says over the active window that the page of `topic` cannot be shown (nothing waits for it).
void tellHelpFailed(const QString& topic, const std::string& error)
{
    std::fprintf(stderr, "%s: help topic %s: %s\n", qPrintable(QCoreApplication::applicationName()),
        qPrintable(topic), error.c_str());
    auto* box = new QMessageBox(QMessageBox::Information, QCoreApplication::applicationName(),
        QStringLiteral("Die Hilfe zum Thema \"%1\" kann nicht angezeigt werden.").arg(topic), QMessageBox::Ok,
        QApplication::activeWindow());
    box->setObjectName(QStringLiteral("HelpErrorBox"));
    box->setDetailedText(QString::fromStdString(error));
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
}

} // namespace

OpenHelpTopic helpTopicOpener(HelpOpener& opener)
{
    return [&opener](const QString& topic) {
        std::string error;
        // The opener may start and find no browser only afterwards: that is told the same way.
        if (!opener.openTopic(topic.toStdString(), error, [topic](const std::string& reason) { tellHelpFailed(topic, reason); }))
            tellHelpFailed(topic, error);
    };
}

void bindHelpButton(QAbstractButton& button, const QString& topic, OpenHelpTopic opener)
{
    QObject::disconnect(&button, &QAbstractButton::clicked, nullptr, nullptr);
    button.setEnabled(bool(opener));
    if (opener)
        QObject::connect(&button, &QAbstractButton::clicked, &button, [topic, opener] { opener(topic); });
}

} // namespace varnel
