// The kiosk browser's rules without a window: the controls each flag allows, the history with its
// current index and the address list, and which navigations and pop-ups are cancelled.
#include "client/kiosk/KioskBrowserLogic.h"

#include <QTest>

using namespace varnel;
using namespace varnel::client;
using Controls = KioskBrowserLogic::Controls;
using Texts = std::vector<std::string>;

Q_DECLARE_METATYPE(Controls)

class KioskBrowserLogicTest : public QObject {
    Q_OBJECT

private slots:
    void flagsGiveTheControls_data()
    {
        QTest::addColumn<QString>("flags");
        QTest::addColumn<Controls>("controls");
        QTest::newRow("nothing allowed") << "100000000" << Controls{};
        QTest::newRow("address row shown") << "110000000" << Controls{80, false, false, false, false, false, false};
        QTest::newRow("address editable") << "101000000" << Controls{42, false, false, false, true, false, true};
        QTest::newRow("navigation buttons") << "100001000" << Controls{42, false, true, true, true, false, false};
        QTest::newRow("closing allowed") << "100000010" << Controls{42, true, false, false, false, true, false};
        QTest::newRow("links, pop-ups and the right button change no control") << "100110100" << Controls{};
        QTest::newRow("everything") << "111111111" << Controls{80, true, true, true, true, true, true};
        QTest::newRow("short text") << "11" << Controls{80, false, false, false, false, false, false};
    }

    void flagsGiveTheControls()
    {
        QFETCH(QString, flags);
        QFETCH(Controls, controls);
        KioskBrowserLogic logic;
        // An earlier, wider opening leaves nothing behind.
        logic.OpenKiosk(BrowserFlags("111111111"), "http://a/");
        logic.OpenKiosk(BrowserFlags(flags.toStdString()), "http://b/");
        QCOMPARE(logic.controls(), controls);
    }

    void theStartAddressIsLoadedOnlyWhenHandedOver()
    {
        KioskBrowserLogic logic;
        QCOMPARE(logic.OpenKiosk(BrowserFlags("100000000"), "http://schule/"), std::nullopt);
        QVERIFY(logic.history().empty());
        QCOMPARE(logic.currentIndex(), -1);
        QCOMPARE(logic.OpenKiosk(BrowserFlags("110000001"), "http://schule/"), std::optional<std::string>("http://schule/"));
        QCOMPARE(logic.history(), Texts{"http://schule/"});
        QCOMPARE(logic.addressList(), Texts{"http://schule/"});
        QCOMPARE(logic.currentIndex(), 0);
        // Opening again with a listed address adds nothing.
        logic.OpenKiosk(BrowserFlags("110000001"), "http://schule/");
        QCOMPARE(logic.history(), Texts{"http://schule/"});
        QVERIFY(logic.openedByProgram());
    }

    void linksAreCancelledOnceTheFirstPageIsThere()
    {
        KioskBrowserLogic logic;
        logic.OpenKiosk(BrowserFlags("110000001"), "http://a/");
        QVERIFY(!logic.beforeNavigate("http://a/", true));
        QVERIFY(!logic.beforeNavigate("http://a/redirected", false)); // still the first load
        logic.downloadComplete();
        QVERIFY(logic.beforeNavigate("http://b/", false));
        // The blocked link leaves the page that stays shown in the address box and the history.
        QCOMPARE(logic.addressText(), std::string("http://a/redirected"));
        QCOMPARE(logic.history(), (Texts{"http://a/", "http://a/redirected"}));
        QCOMPARE(logic.currentIndex(), 1);
        QVERIFY(logic.newWindow());
        // What the window itself loads is never a link.
        QVERIFY(!logic.beforeNavigate("http://c/", true));

        logic.OpenKiosk(BrowserFlags("100110001"), "http://a/");
        logic.downloadComplete();
        QVERIFY(!logic.beforeNavigate("http://b/", false));
        QVERIFY(!logic.newWindow());
    }

    void backBackAndANewAddressDropTheEntriesAhead()
    {
        KioskBrowserLogic logic;
        logic.OpenKiosk(BrowserFlags("111111111"), "http://1/");
        logic.beforeNavigate("http://1/", true);
        logic.beforeNavigate("http://2/", false);
        logic.beforeNavigate("http://3/", false);
        QCOMPARE(logic.currentIndex(), 2);

        const auto first = logic.back();
        QCOMPARE(first, std::optional<std::string>("http://2/"));
        logic.beforeNavigate(*first, true);
        const auto second = logic.back();
        QCOMPARE(second, std::optional<std::string>("http://1/"));
        logic.beforeNavigate(*second, true);
        QCOMPARE(logic.currentIndex(), 0);
        QCOMPARE(logic.back(), std::nullopt); // on the first page nothing happens
        QCOMPARE(logic.forward(), std::optional<std::string>("http://2/"));
        logic.beforeNavigate("http://2/", true);
        logic.back();
        logic.beforeNavigate("http://1/", true);

        logic.setAddressText("http://4/");
        QCOMPARE(logic.search(), std::string("http://4/"));
        logic.beforeNavigate("http://4/", true);
        QCOMPARE(logic.history(), (Texts{"http://1/", "http://4/"}));
        QCOMPARE(logic.currentIndex(), 1);
        QCOMPARE(logic.back(), std::optional<std::string>("http://1/"));
        logic.beforeNavigate("http://1/", true);
        QCOMPARE(logic.forward(), std::optional<std::string>("http://4/"));
    }

    void aVisitedAddressMovesTheIndexWithoutANewEntry()
    {
        KioskBrowserLogic logic;
        logic.OpenKiosk(BrowserFlags("111111111"), "http://1/");
        logic.beforeNavigate("http://1/", true);
        logic.beforeNavigate("http://2/", false);
        logic.beforeNavigate("http://3/", false);
        logic.beforeNavigate("http://1/", false);
        QCOMPARE(logic.history(), (Texts{"http://1/", "http://2/", "http://3/"}));
        QCOMPARE(logic.currentIndex(), 0);
        QCOMPARE(logic.addressText(), std::string("http://1/"));
    }

    void typedAddressesGoOnTopOfTheList()
    {
        KioskBrowserLogic logic;
        logic.OpenKiosk(BrowserFlags("111111111"), "http://1/");
        logic.beforeNavigate("http://1/", true);
        logic.setAddressText("http://2/");
        logic.search(); // appended, not a typed navigation
        logic.beforeNavigate("http://2/", true);
        QCOMPARE(logic.addressList(), (Texts{"http://1/", "http://2/"}));
        logic.setAddressText("http://2/");
        logic.reload(); // typed: moved to the top
        logic.beforeNavigate("http://2/", true);
        QCOMPARE(logic.addressList(), (Texts{"http://2/", "http://1/"}));
        // A link's address is shown, but not listed.
        logic.beforeNavigate("http://3/", false);
        QCOMPARE(logic.addressText(), std::string("http://3/"));
        QCOMPARE(logic.addressList(), (Texts{"http://2/", "http://1/"}));
    }
};

QTEST_GUILESS_MAIN(KioskBrowserLogicTest)
#include "KioskBrowserLogicTest.moc"
