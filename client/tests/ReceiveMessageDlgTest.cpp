// The pupil's message window: plain text, a second message shown at once without losing the first.
#include "client/ui/TReceiveMessageDlg.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QtTest>

using namespace varnel;
using namespace varnel::client;

class ReceiveMessageDlgTest : public QObject {
    Q_OBJECT
private slots:
    void showsTheLatestMessageAndKeepsTheUnreadOnes()
    {
        TReceiveMessageDlg window;
        window.showMessage({QStringLiteral("Frau <b>Müller</b>"), QStringLiteral("<i>Zeile 1</i>\nZeile \"2\", ok")});
        QVERIFY(window.isVisible());
        auto* memo = window.findChild<QLabel*>("Memo1");
        QVERIFY(memo);
        QCOMPARE(memo->textFormat(), Qt::PlainText);
        QCOMPARE(window.findChild<QLabel*>("Label1")->textFormat(), Qt::PlainText);
        QCOMPARE(window.messageText(), QStringLiteral("<i>Zeile 1</i>\nZeile \"2\", ok"));
        QVERIFY(window.windowFlags() & Qt::WindowStaysOnTopHint);

        window.showMessage({QStringLiteral("Herr Schmidt"), QStringLiteral("Zweite Mitteilung")});
        window.showMessage({QStringLiteral("Frau Berg"), QStringLiteral("Dritte Mitteilung")});
        QCOMPARE(window.senderText(), QStringLiteral("Frau Berg"));
        QCOMPARE(window.messageText(), QStringLiteral("Dritte Mitteilung"));
        QCOMPARE(window.waitingMessages(), 2);
        auto* close = window.findChild<QPushButton*>("CloseButton");
        QCOMPARE(close->text(), QStringLiteral("Schließen"));

        // Unread messages come back one by one, the latest first, before the window goes.
        const QStringList expected = {QStringLiteral("Zweite Mitteilung"), QStringLiteral("<i>Zeile 1</i>\nZeile \"2\", ok")};
        for (const QString& text : expected) {
            close->click();
            QVERIFY(window.isVisible());
            QCOMPARE(window.messageText(), text);
        }
        QCOMPARE(window.senderText(), QStringLiteral("Frau <b>Müller</b>"));
        close->click();
        QVERIFY(!window.isVisible());
        QCOMPARE(window.waitingMessages(), 0);

        // Closed, a new message opens the window alone.
        window.showMessage({QStringLiteral("Herr Schmidt"), QStringLiteral("Vierte")});
        QCOMPARE(window.waitingMessages(), 0);
        close->click();
        QVERIFY(!window.isVisible());
    }
};

QTEST_MAIN(ReceiveMessageDlgTest)
#include "ReceiveMessageDlgTest.moc"
