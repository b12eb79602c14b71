// The teacher's message boxes: which answer Enter gives. The save question of every editor must
// keep the work ("Ja"); a question that deletes or ends something keeps "Nein" as Enter's answer.
#include "master/core/EditorDialog.h"
#include "master/ui/QtUserPrompt.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <functional>

using namespace varnel::master;

namespace {

// Presses Enter in the next message box that opens and notes its text.
void pressEnterInNextBox(QString& seenText)
{
    auto* poll = new QTimer;
    QObject::connect(poll, &QTimer::timeout, [poll, &seenText] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || !box->isVisible())
            return;
        poll->stop();
        poll->deleteLater();
        seenText = box->text();
        QTest::keyClick(box, Qt::Key_Return);
    });
    poll->start(20);
}

} // namespace

class UserPromptTest : public QObject {
    Q_OBJECT

private slots:
    void enterAnswersTheDefault_data();
    void enterAnswersTheDefault();
};

void UserPromptTest::enterAnswersTheDefault_data()
{
    QTest::addColumn<std::function<bool(UserPrompt&)>>("question");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("answer");
    QTest::newRow("save question keeps the work")
        << std::function<bool(UserPrompt&)>([](UserPrompt& prompt) { return EditorDialog::askToSave(prompt); })
        << QStringLiteral("Änderungen speichern?") << true;
    QTest::newRow("other questions keep Nein")
        << std::function<bool(UserPrompt&)>(
               [](UserPrompt& prompt) { return prompt.ask(QStringLiteral("Wollen Sie die Aufgabe löschen?")); })
        << QStringLiteral("Wollen Sie die Aufgabe löschen?") << false;
    QTest::newRow("confirmations keep Abbrechen")
        << std::function<bool(UserPrompt&)>(
               [](UserPrompt& prompt) { return prompt.confirm(QStringLiteral("Wirklich?")); })
        << QStringLiteral("Wirklich?") << false;
}

void UserPromptTest::enterAnswersTheDefault()
{
    QFETCH(std::function<bool(UserPrompt&)>, question);
    QFETCH(QString, text);
    QFETCH(bool, answer);
    QtUserPrompt prompt;
    QString seenText;
    pressEnterInNextBox(seenText);
    QCOMPARE(question(prompt), answer);
    QCOMPARE(seenText, text);
}

QTEST_MAIN(UserPromptTest)
#include "UserPromptTest.moc"
