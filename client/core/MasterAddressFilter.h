#pragma once
// Who may command this pupil PC: only the master it signs in to. The filter knows the addresses
// of `SrvAddress` (resolved) and the address the sign-in connection actually reached.
#include <QHostAddress>
#include <QObject>
#include <QString>

#include <vector>

namespace varnel::client {

class MasterAddressFilter : public QObject {
    Q_OBJECT
public:
    explicit MasterAddressFilter(QObject* parent = nullptr);

    // Takes the master's host name or address; a name is resolved in the background, and until
    // the answer is there only addresses added otherwise are allowed.
    void setMasterHost(const QString& host);
    // Allows one more address of the master (the peer of the sign-in connection).
    void addAddress(const QHostAddress& address);
    bool allows(const QHostAddress& address) const;

    // An IPv4 peer of a dual-stack listener (::ffff:a.b.c.d) as the plain IPv4 address.
    static QHostAddress normalised(const QHostAddress& address);

private:

    std::vector<QHostAddress> addresses_;
    int lookupId_ = -1;
};

} // namespace varnel::client
