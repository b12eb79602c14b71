#include "master/ui/QtUserPrompt.h"

#include <QApplication>
#include <QMessageBox>

namespace varnel::master {

QString QtUserPrompt::displayText(const QString& text)
{
    QString display = text;
    return display.replace(QLatin1Char('\r'), QLatin1Char('\n'));
}

bool QtUserPrompt::confirm(const QString& text)
{
    return QMessageBox::question(parent, QApplication::applicationName(), displayText(text),
               QMessageBox::Yes | QMessageBox::Cancel, QMessageBox::Cancel)
        == QMessageBox::Yes;
}

bool QtUserPrompt::ask(const QString& text, DefaultAnswer defaultAnswer)
{
    const auto defaultButton = defaultAnswer == DefaultAnswer::Yes ? QMessageBox::Yes : QMessageBox::No;
    return QMessageBox::question(parent, QApplication::applicationName(), displayText(text),
               QMessageBox::Yes | QMessageBox::No, defaultButton)
        == QMessageBox::Yes;
}

void QtUserPrompt::information(const QString& text)
{
    QMessageBox::information(parent, QApplication::applicationName(), displayText(text));
}

void QtUserPrompt::error(const QString& text)
{
    QMessageBox::critical(parent, QApplication::applicationName(), displayText(text));
}

} // namespace varnel::master
