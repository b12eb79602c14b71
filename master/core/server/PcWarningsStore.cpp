#include "master/core/server/PcWarningsStore.h"

#include "master/core/server/ClientsAtAddress.h"

namespace varnel::master {

QString PcWarningsStore::textOf(PcWarning warning)
{
    switch (warning) {
    case PcWarning::LockIncomplete:
        return LockIncompleteText;
    case PcWarning::FirewallUnreachable:
        return FirewallUnreachableText;
    case PcWarning::LessonRefused:
        return LessonRefusedText;
    case PcWarning::NoDisplay:
        return NoDisplayText;
    case PcWarning::SessionEnded:
        return SessionEndedText;
    }
    return {};
}

void PcWarningsStore::report(const QString& clientIdent, const QString& address, const std::vector<PcWarning>& warnings)
{
    const auto known = signedIn.find(clientIdent);
    if (known == signedIn.end()) {
        if (warnings.empty())
            return;
        signedIn.insert(clientIdent, {address, warnings, {}});
    } else {
        if (known->reported == warnings && known->address == address)
            return;
        known->address = address;
        known->reported = warnings;
        if (known->isEmpty())
            signedIn.erase(known);
    }
    emit changed(clientIdent);
}

void PcWarningsStore::markClaimedTwice(const QString& clientIdent, const QString& liveAddress, const QString& otherAddress)
{
    SignedInWarnings& entry = signedIn[clientIdent];
    const QStringList before = entry.claimedBy;
    entry.address = liveAddress;
    entry.claimedBy.removeAll(liveAddress);
    entry.claimedBy.prepend(liveAddress);
    if (!entry.claimedBy.contains(otherAddress) && entry.claimedBy.size() < MaxClaimingAddresses)
        entry.claimedBy << otherAddress;
    if (entry.claimedBy != before)
        emit changed(clientIdent);
}

void PcWarningsStore::markAgentEndedWhileLocked(const QString& clientIdent, const QTime& at)
{
    AgentEnds& ends = agentEnds[clientIdent];
    ++ends.count;
    ends.last = at;
    emit changed(clientIdent);
}

void PcWarningsStore::markSignInRefused(const QString& clientIdent, const QString& address)
{
    QStringList& addresses = refusedSignIns[clientIdent];
    if (addresses.contains(address) || addresses.size() >= MaxClaimingAddresses)
        return;
    addresses << address;
    emit changed(clientIdent);
}

QStringList PcWarningsStore::linesOf(const QString& clientIdent) const
{
    QStringList lines;
    const auto entry = signedIn.constFind(clientIdent);
    if (entry != signedIn.cend()) {
        for (PcWarning warning : entry->reported)
            lines << textOf(warning);
        if (entry->claimedBy.size() > 1)
            lines << ClaimedTwiceText.arg(entry->claimedBy.join(QStringLiteral(", ")));
    }
    const auto refused = refusedSignIns.constFind(clientIdent);
    if (refused != refusedSignIns.cend())
        lines << SignInRefusedText.arg(refused->join(QStringLiteral(", ")));
    const auto ends = agentEnds.constFind(clientIdent);
    if (ends != agentEnds.cend())
        lines << AgentEndedText.arg(ends->count).arg(ends->last.toString(QStringLiteral("hh:mm")));
    return lines;
}

void PcWarningsStore::forget(const QString& clientIdent)
{
    if (signedIn.remove(clientIdent) > 0)
        emit changed(clientIdent);
}

void PcWarningsStore::forgetAddress(const QString& address)
{
    for (const QString& clientIdent : clientsAtAddress(signedIn, address))
        forget(clientIdent);
}

void PcWarningsStore::clear()
{
    for (const QString& clientIdent : signedIn.keys())
        forget(clientIdent);
}

} // namespace varnel::master
