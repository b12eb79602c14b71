// Who may command the pupil PC: the master's address, given as an address or a host name, also
// when a dual-stack listener reports it in its IPv6 form.
#include "client/core/MasterAddressFilter.h"

#include <QTest>

using namespace varnel;
using namespace varnel::client;

class MasterAddressFilterTest : public QObject {
    Q_OBJECT
private slots:
    void literalAddressInBothForms();
    void hostNameIsResolved();
    void signInPeerIsAdded();
};

void MasterAddressFilterTest::literalAddressInBothForms()
{
    MasterAddressFilter filter;
    filter.setMasterHost("127.0.0.1");
    QVERIFY(filter.allows(QHostAddress("127.0.0.1")));
    QVERIFY(filter.allows(QHostAddress("::ffff:127.0.0.1")));
    QVERIFY(!filter.allows(QHostAddress("127.0.0.2")));
    QVERIFY(!filter.allows(QHostAddress("::ffff:127.0.0.2")));
    QVERIFY(!filter.allows(QHostAddress()));
}

void MasterAddressFilterTest::hostNameIsResolved()
{
    MasterAddressFilter filter;
    filter.setMasterHost("localhost");
    QTRY_VERIFY(filter.allows(QHostAddress("127.0.0.1")));
    QVERIFY(!filter.allows(QHostAddress("127.0.0.2")));
    // A new master replaces the old one.
    filter.setMasterHost("127.0.0.3");
    QVERIFY(!filter.allows(QHostAddress("127.0.0.1")));
    QVERIFY(filter.allows(QHostAddress("127.0.0.3")));
}

void MasterAddressFilterTest::signInPeerIsAdded()
{
    MasterAddressFilter filter;
    filter.setMasterHost("");
    QVERIFY(!filter.allows(QHostAddress("127.0.0.9")));
    filter.addAddress(QHostAddress("::ffff:127.0.0.9"));
    QVERIFY(filter.allows(QHostAddress("127.0.0.9")));
}

QTEST_GUILESS_MAIN(MasterAddressFilterTest)
#include "MasterAddressFilterTest.moc"
