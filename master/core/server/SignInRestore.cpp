#include "master/core/server/SignInRestore.h"

#include "master/core/ConsoleProfile.h"
#include "master/core/Logging.h"
#include "master/core/TMainObject.h"
#include "master/core/db/SessionRestrictions.h"
#include "master/core/net/CommandQueue.h"

#include "common/BrowserFlags.h"
#include "common/TreeListStream.h"

#include <QPointer>

namespace varnel::master {

SignInRestore::SignInRestore(TMainObject& mainObject, QObject* parent) : QObject(parent), main(mainObject)
{
    // Until the teacher starts it, the kiosk browser is off on every PC.
    if (main.BrowserFlags.isEmpty())
        main.BrowserFlags = QString::fromLatin1(BrowserFlags::Off.data(), BrowserFlags::Off.size());
}

void SignInRestore::Reapply(const QString& clientIdent, const QString& address)
{
    Stored stored;
    try {
        db::SessionRestrictions rows(main.Connection());
        stored.flags = rows.StoredFor(clientIdent).flags;
        if (flagsForSignIn(stored.flags).isSet(Restriction::ReplaceStartMenu))
            stored.menuLinks = rows.MenuLinksFor(clientIdent);
    } catch (const db::DatabaseError& error) {
        qCWarning(masterLog) << "stored restrictions of" << clientIdent << "not read:" << error.what();
        return;
    }
    Reapply(clientIdent, address, stored);
}

void SignInRestore::Reapply(const QString& clientIdent, const QString& address, const Stored& stored)
{
    if (address.isEmpty())
        return;
    ConsoleProfile profile;
    profile.clientIdent = clientIdent;
    profile.flags = flagsForSignIn(stored.flags);
    if (profile.flags.isSet(Restriction::ReplaceStartMenu))
        profile.menuLinks = stored.menuLinks;
    profile.browser = main.BrowserStartedFor(clientIdent);
    const std::string bytes = TreeListStream::write(profile.build(main));
    const auto port = quint16(portFor(main.BasePort, PortOffset::Restriction));
    main.IPClient.submit(net::OutgoingCommand::block(address, port, bytes),
        [self = QPointer<SignInRestore>(this), address](const net::CommandOutcome& outcome) {
            // A PC whose agent does not listen is told of once a minute, not at every sign-in.
            if (!outcome.ok() && self && self->unsentLines.first(address))
                qCInfo(masterLog) << "stored restrictions for" << address << "not sent:" << outcome.error;
        });
}

} // namespace varnel::master
