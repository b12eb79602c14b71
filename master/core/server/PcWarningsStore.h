#pragma once
// What the console warns of on a pupil PC's row, because the PC could not do what the console
// asked or its agent did not stay: what the PC itself reported (the PcWarnings line), a PC ident
// that two addresses claim, an agent that ended while its PC was locked, and sign-ins refused
// under its ident with another name. In memory only. What a PC reported and the second address go
// when the PC signs out (they describe the PC as it is now); the agent's ends and the refused
// sign-ins are kept for the console's run, so the teacher sees who fought the lock, or who tried
// the PC's ident, also after the PC came back. Main thread only.
#include "common/PcWarningsLine.h"

#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTime>

#include <vector>

namespace varnel::master {

class PcWarningsStore : public QObject {
    Q_OBJECT
public:
    static inline const QString LockIncompleteText = QStringLiteral("Sperre nicht vollständig wirksam");
    static inline const QString FirewallUnreachableText = QStringLiteral("Firewall-Dienst nicht erreichbar");
    static inline const QString LessonRefusedText = QStringLiteral("Lektion nicht angenommen: kein Platz");
    static inline const QString NoDisplayText =
        QStringLiteral("Bildschirm kann nicht gesperrt werden: der Agent erreicht die Anzeige nicht");
    static inline const QString SessionEndedText =
        QStringLiteral("Sitzung beendet, weil der Agent im gesperrten Zustand dreimal in zehn Sekunden beendet wurde");
    // "%1": the addresses, the one the PC signed in from first.
    static inline const QString ClaimedTwiceText = QStringLiteral("Von zwei Adressen beansprucht: %1");
    // "%1": how often, "%2": the time of the last end.
    static inline const QString AgentEndedText =
        QStringLiteral("Agent beendet, während der PC gesperrt war (%1 Mal, zuletzt %2)");
    // "%1": the addresses the sign-ins came from.
    static inline const QString SignInRefusedText = QStringLiteral("Anmeldung unter anderem Namen abgelehnt von: %1");
    // A PC claimed by more addresses than this keeps the first ones (also of refused sign-ins).
    static constexpr qsizetype MaxClaimingAddresses = 8;

    using QObject::QObject;

    static QString textOf(PcWarning warning);

    // Replaces what the PC at `address` reported; an empty list forgets it.
    void report(const QString& clientIdent, const QString& address, const std::vector<PcWarning>& warnings);
    // The command server refused the PC's ident to `otherAddress` while the PC was signed in from
    // `liveAddress`.
    void markClaimedTwice(const QString& clientIdent, const QString& liveAddress, const QString& otherAddress);
    // The PC's agent ended without signing out while the PC was locked.
    void markAgentEndedWhileLocked(const QString& clientIdent, const QTime& at = QTime::currentTime());
    // A sign-in under the PC's ident with a name it is not registered under was refused.
    void markSignInRefused(const QString& clientIdent, const QString& address);

    // The row's warning texts, one per line; empty when there is nothing to warn of.
    QStringList linesOf(const QString& clientIdent) const;

    // The PC signed out, or every PC at the address did: what holds only while it is signed in goes.
    void forget(const QString& clientIdent);
    void forgetAddress(const QString& address);
    void clear();

signals:
    // The PC's warnings changed.
    void changed(const QString& clientIdent);

private:
    struct SignedInWarnings {
        QString address;
        std::vector<PcWarning> reported;
        QStringList claimedBy; // the live address first
        bool isEmpty() const { return reported.empty() && claimedBy.isEmpty(); }
    };
    struct AgentEnds {
        int count = 0;
        QTime last;
    };

    QHash<QString, SignedInWarnings> signedIn; // by client ident
    QHash<QString, AgentEnds> agentEnds;       // by client ident, for the console's run
    QHash<QString, QStringList> refusedSignIns; // by client ident, for the console's run: the addresses
};

} // namespace varnel::master
