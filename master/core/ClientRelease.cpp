#include "master/core/ClientRelease.h"

#include "master/core/ConsoleProfile.h"
#include "master/core/Logging.h"
#include "master/core/TMainObject.h"
#include "master/core/db/Connected.h"
#include "master/core/net/CommandQueue.h"
#include "master/core/net/DeliveryTally.h"

#include "common/Ports.h"
#include "common/TreeListStream.h"

#include <QPointer>
#include <QTimer>

namespace varnel::master {

ClientRelease::ClientRelease(TMainObject& mainObject, QObject* parent) : QObject(parent), main(mainObject) {}

bool ClientRelease::ReleaseAll(std::function<void(QStringList notReached)> done)
{
    std::vector<db::ConnectedRow> signedIn;
    try {
        signedIn = db::Connected(main.Connection()).all();
    } catch (const std::exception& error) {
        qCWarning(masterLog) << "the PCs to free cannot be read:" << error.what();
        return false;
    }
    const auto port = quint16(portFor(main.BasePort, PortOffset::Restriction));
    const std::shared_ptr<net::DeliveryTally> tally = net::DeliveryTally::begin();
    int sent = 0;
    for (const db::ConnectedRow& pc : signedIn) {
        const QString address = pc.address.trimmed();
        if (address.isEmpty())
            continue;
        // Nothing restricted, the kiosk browser off: the agent lifts its lock screen and tells
        // its firewall service to free the Internet.
        ConsoleProfile freeing;
        freeing.clientIdent = pc.clientIdent.trimmed();
        freeing.flags = RestrictionFlags::allOff();
        freeing.browser = false;
        main.BrowserClients.remove(freeing.clientIdent);
        const std::string bytes = TreeListStream::write(freeing.build(main));
        main.IPClient.submit(net::OutgoingCommand::block(address, port, bytes), tally->follow(pc.clientSign.trimmed()));
        ++sent;
    }
    if (sent == 0)
        return false;
    qCInfo(masterLog) << "freeing" << sent << "PCs as the console ends";
    tally->end([self = QPointer<ClientRelease>(this), done = std::move(done)](const QStringList& notReached) {
        if (!notReached.isEmpty())
            qCWarning(masterLog) << "not freed as the console ended:" << notReached.join(QStringLiteral(", "));
        if (!self)
            return;
        // Told from the event loop, never from inside the command queue's completion.
        QTimer::singleShot(0, self, [done, notReached] {
            if (done)
                done(notReached);
        });
    });
    return true;
}

} // namespace varnel::master
