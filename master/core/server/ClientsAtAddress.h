#pragma once
// The client idents of a hash of per-PC records (each with the `address` it came from) that came
// from one address: what a sign-out of that address forgets.
#include <QString>
#include <QStringList>

namespace varnel::master {

template <typename RecordsByClient>
QStringList clientsAtAddress(const RecordsByClient& records, const QString& address)
{
    QStringList clients;
    for (auto record = records.cbegin(); record != records.cend(); ++record)
        if (record->address == address)
            clients << record.key();
    return clients;
}

} // namespace varnel::master
