#include "master/ui/QtUserPrompt.h"

#include "master/ui/OpenerWindow.h"

#include <QApplication>
#include <QMessageBox>
#include <QPointer>

namespace varnel::master {

namespace {

// The texts name PCs, rooms and pupils and carry what a database or a PC said: shown as the text
// they are, never as the HTML Qt would make of one that looks like markup.
QMessageBox::StandardButton showBox(QWidget* parent, QMessageBox::Icon icon, const QString& text,
    QMessageBox::StandardButtons buttons, QMessageBox::StandardButton defaultButton = QMessageBox::NoButton)
{
    // Over the window the teacher works in, which may stay on top of the main window. That window
    // may be freed while the box waits (it then takes the box along): no answer then.
    QPointer<QMessageBox> box =
        new QMessageBox(icon, QApplication::applicationName(), QtUserPrompt::displayText(text), buttons, frontWindow(parent));
    box->setTextFormat(Qt::PlainText);
    if (defaultButton != QMessageBox::NoButton)
        box->setDefaultButton(defaultButton);
    const int answer = box->exec();
    if (!box)
        return QMessageBox::NoButton;
    delete box.data();
    return static_cast<QMessageBox::StandardButton>(answer);
}

} // namespace

QString QtUserPrompt::displayText(const QString& text)
{
    QString display = text;
    return display.replace(QLatin1Char('\r'), QLatin1Char('\n'));
}

bool QtUserPrompt::confirm(const QString& text)
{
    return showBox(parent, QMessageBox::Question, text, QMessageBox::Yes | QMessageBox::Cancel, QMessageBox::Cancel)
        == QMessageBox::Yes;
}

bool QtUserPrompt::ask(const QString& text, DefaultAnswer defaultAnswer)
{
    const auto defaultButton = defaultAnswer == DefaultAnswer::Yes ? QMessageBox::Yes : QMessageBox::No;
    return showBox(parent, QMessageBox::Question, text, QMessageBox::Yes | QMessageBox::No, defaultButton)
        == QMessageBox::Yes;
}

void QtUserPrompt::information(const QString& text)
{
    showBox(parent, QMessageBox::Information, text, QMessageBox::Ok);
}

void QtUserPrompt::error(const QString& text)
{
    showBox(parent, QMessageBox::Critical, text, QMessageBox::Ok);
}

} // namespace varnel::master
