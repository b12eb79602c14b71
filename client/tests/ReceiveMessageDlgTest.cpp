// The pupil's message window: plain text, a second message replaces the first.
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
    void showsTextAsPlainTextAndTheLatestMessage()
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
        QCOMPARE(window.senderText(), QStringLiteral("Herr Schmidt"));
        QCOMPARE(window.messageText(), QStringLiteral("Zweite Mitteilung"));
        QCOMPARE(window.findChild<QPushButton*>("CloseButton")->text(), QStringLiteral("Schließen"));
        window.findChild<QPushButton*>("CloseButton")->click();
        QVERIFY(!window.isVisible());
    }
};

QTEST_MAIN(ReceiveMessageDlgTest)
#include "ReceiveMessageDlgTest.moc"
