#include "client/core/MasterAddressFilter.h"

#include <QHostInfo>

#include <algorithm>

namespace varnel::client {

MasterAddressFilter::MasterAddressFilter(QObject* parent)
    : QObject(parent)
{
}

QHostAddress MasterAddressFilter::normalised(const QHostAddress& address)
{
    // A dual-stack listener reports IPv4 peers as ::ffff:a.b.c.d.
    bool isV4 = false;
    const quint32 v4 = address.toIPv4Address(&isV4);
    return isV4 ? QHostAddress(v4) : address;
}

void MasterAddressFilter::setMasterHost(const QString& host)
{
    addresses_.clear();
    if (lookupId_ >= 0)
        QHostInfo::abortHostLookup(lookupId_);
    lookupId_ = -1;
    const QHostAddress literal(host);
    if (!literal.isNull()) {
        addAddress(literal);
        return;
    }
    if (host.isEmpty())
        return;
    lookupId_ = QHostInfo::lookupHost(host, this, [this](const QHostInfo& info) {
        lookupId_ = -1;
        for (const QHostAddress& address : info.addresses())
            addAddress(address);
    });
}

void MasterAddressFilter::addAddress(const QHostAddress& address)
{
    const QHostAddress plain = normalised(address);
    if (plain.isNull() || std::find(addresses_.begin(), addresses_.end(), plain) != addresses_.end())
        return;
    addresses_.push_back(plain);
}

bool MasterAddressFilter::allows(const QHostAddress& address) const
{
    const QHostAddress plain = normalised(address);
    return std::find(addresses_.begin(), addresses_.end(), plain) != addresses_.end();
}

} // namespace varnel::client
