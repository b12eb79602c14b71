#include "master/core/server/SignInRestore.h"

#include "master/core/ConsoleProfile.h"
#include "master/core/Logging.h"
#include "master/core/TMainObject.h"
#include "master/core/db/Connected.h"
#include "master/core/db/SessionRestrictions.h"
#include "master/core/net/CommandQueue.h"

#include "common/BrowserFlags.h"
#include "common/TreeListStream.h"

namespace varnel::master {

SignInRestore::SignInRestore(TMainObject& mainObject, QObject* parent) : QObject(parent), main(mainObject)
{
    connect(&main.Events, &MasterEvents::clientSignedIn, this, &SignInRestore::signedIn);
    // Until the teacher starts it, the kiosk browser is off on every PC.
    if (main.BrowserFlags.isEmpty())
        main.BrowserFlags = QString::fromLatin1(BrowserFlags::Off.data(), BrowserFlags::Off.size());
}

void SignInRestore::signedIn(const QString& clientIdent)
{
    try {
        const std::optional<db::ConnectedRow> row = db::Connected(main.Connection()).ofClient(clientIdent);
        if (row)
            Reapply(clientIdent, row->address.trimmed());
    } catch (const std::exception& error) {
        qCWarning(masterLog) << "stored restrictions of" << clientIdent << "not sent:" << error.what();
    }
}

void SignInRestore::Reapply(const QString& clientIdent, const QString& address)
{
    if (address.isEmpty())
        return;
    ConsoleProfile profile;
    profile.clientIdent = clientIdent;
    try {
        db::SessionRestrictions stored(main.Connection());
        profile.flags = flagsForSignIn(stored.StoredFor(clientIdent).flags);
        if (profile.flags.isSet(Restriction::ReplaceStartMenu))
            profile.menuLinks = stored.MenuLinksFor(clientIdent);
    } catch (const db::DatabaseError& error) {
        qCWarning(masterLog) << "stored restrictions of" << clientIdent << "not read:" << error.what();
        return;
    }
    const std::string bytes = TreeListStream::write(profile.build(main));
    const auto port = quint16(portFor(main.BasePort, PortOffset::Restriction));
    main.IPClient.submit(net::OutgoingCommand::block(address, port, bytes),
        [address](const net::CommandOutcome& outcome) {
            if (!outcome.ok())
                qCInfo(masterLog) << "stored restrictions for" << address << "not sent:" << outcome.error;
        });
}

} // namespace varnel::master
