#include "master/core/server/PcPlaces.h"

#include "master/core/Logging.h"
#include "master/core/db/Database.h"
#include "master/core/db/RegisteredClients.h"

namespace varnel::master {

QString PcPlaces::keyOf(const QString& clientIdent)
{
    return db::Database::text(clientIdent).toUpper();
}

QString PcPlaces::beginSignIn(const QString& clientIdent, const QString& address)
{
    const QString key = keyOf(clientIdent);
    if (key.isEmpty())
        return {};
    // The first address to claim a client holds it until its connections have ended.
    Claim& claim = claims[key];
    if (!claim.address.isEmpty() && claim.address != address)
        return claim.address;
    claim.address = address;
    ++claim.pending;
    return {};
}

void PcPlaces::endSignIn(const QString& clientIdent, const QString& address, bool signedIn, bool onNewConnection)
{
    const QString key = keyOf(clientIdent);
    if (const auto claim = claims.find(key); claim != claims.end() && signedIn && onNewConnection)
        ++claim->connections;
    release(key, 0, 1);
    if (signedIn)
        learnLastAddress(key, address);
}

void PcPlaces::connectionEnded(const QString& clientIdent)
{
    release(keyOf(clientIdent), 1, 0);
}

QString PcPlaces::lastAddressOf(const QString& clientIdent)
{
    const QString key = keyOf(clientIdent);
    if (const auto known = lastAddresses.constFind(key); known != lastAddresses.cend())
        return *known;
    try {
        const QString stored = db::RegisteredClients(database()).lastAddressOf(key);
        lastAddresses.insert(key, stored);
        return stored;
    } catch (const std::exception& error) {
        qCWarning(masterLog) << "last address of a PC not read:" << error.what();
        return {};
    }
}

void PcPlaces::release(const QString& key, int connections, int pending)
{
    const auto claim = claims.find(key);
    if (claim == claims.end())
        return;
    claim->connections -= connections;
    claim->pending -= pending;
    if (claim->connections <= 0 && claim->pending <= 0)
        claims.erase(claim);
}

void PcPlaces::learnLastAddress(const QString& key, const QString& address)
{
    if (lastAddresses.value(key) == address && lastAddresses.contains(key))
        return;
    try {
        db::RegisteredClients(database()).setLastAddress(key, address);
        lastAddresses.insert(key, address);
    } catch (const std::exception& error) {
        // Not cached: the next sign-in writes it again.
        lastAddresses.remove(key);
        qCWarning(masterLog) << "last address of a PC not written:" << error.what();
    }
}

} // namespace varnel::master
