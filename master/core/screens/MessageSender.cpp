#include "master/core/screens/MessageSender.h"

#include "common/CommandLine.h"
#include "common/Cp1252.h"
#include "master/core/Logging.h"
#include "master/core/TMainObject.h"
#include "master/core/db/Connected.h"
#include "master/core/net/CommandQueue.h"
#include "master/core/net/DeliveryTally.h"

#include <QPointer>
#include <QTimer>


namespace varnel::master {

namespace {
// The wire form of a text: cp1252, every line break (CR LF, LF or CR) as one CR.
std::string wireText(const QString& text)
{
    QString normalised = text;
    normalised.replace(QStringLiteral("\r\n"), QStringLiteral("\r"));
    normalised.replace(QLatin1Char('\n'), QLatin1Char('\r'));
    return utf8ToCp1252(normalised.toStdString());
}
} // namespace

MessageSender::MessageSender(TMainObject& mainObject, QObject* parent)
    : QObject(parent), main(mainObject), commands(mainObject.IPClient)
{
}

void MessageSender::OpenForTree(Mode mode, TreeRows treeRows)
{
    current = mode;
    rows = std::move(treeRows);
    // The pupils read the teacher's name as the sender: the teacher sees it too, in every mode.
    sender = main.SignedInUser.USR_FULLNAME;
    emit openRequested();
}

void MessageSender::OpenForClient(const QString& ident, const QString& targetText)
{
    current = OneClient;
    clientIdent = ident;
    sender = main.SignedInUser.USR_FULLNAME;
    oneClientTarget = QStringLiteral("An ") + targetText;
    emit openRequested();
}

QString MessageSender::targetLabel() const
{
    switch (current) {
    case MarkedClients: return QStringLiteral("An markierte Benutzer");
    case WholeGroup: return QStringLiteral("An gewählte Gruppe");
    case AllConnected: return QStringLiteral("An Alle");
    case OneClient: return oneClientTarget;
    }
    return {};
}

std::optional<std::string> MessageSender::buildLine(const QString& senderName, const QString& text)
{
    std::string line = "MESSAGE," + CommandLine::quote(wireText(senderName)) + "," + CommandLine::quote(wireText(text)) + "\r\n";
    if (line.size() - 1 > MaxLineBytes) // the LF does not count
        return std::nullopt;
    return line;
}

int MessageSender::fittingLength(const QString& senderName, const QString& text)
{
    int low = 0, high = int(text.size());
    while (low < high) {
        const int middle = (low + high + 1) / 2;
        if (buildLine(senderName, text.left(middle)))
            low = middle;
        else
            high = middle - 1;
    }
    return low;
}

std::vector<MessageSender::Target> MessageSender::targets()
{
    std::vector<Target> found;
    if (current == MarkedClients || current == WholeGroup) {
        if (rows)
            for (const TreeRow& row : rows())
                if (current == WholeGroup || row.marked)
                    found.push_back({row.name.isEmpty() ? row.address : row.name, row.address.trimmed()});
        return found;
    }
    try {
        db::Connected connected(main.Connection());
        if (current == AllConnected) {
            for (const db::ConnectedRow& row : connected.all())
                found.push_back({row.clientSign.trimmed(), row.address.trimmed()});
        } else if (const std::optional<db::ConnectedRow> row = connected.ofClient(clientIdent)) {
            found.push_back({row->clientSign.trimmed(), row->address.trimmed()});
        }
    } catch (const std::exception& error) {
        // a database error ends the sending
        qCWarning(masterLog) << "message targets not read:" << error.what();
    }
    return found;
}

QStringList MessageSender::SendMessages(const QString& text)
{
    if (text.isEmpty())
        return {};
    // The dialog keeps the memo within the limit; a text beyond it is cut rather than lost whole.
    const QString& fullName = main.SignedInUser.USR_FULLNAME;
    const QString fitting = text.left(fittingLength(fullName, text));
    const auto line = buildLine(fullName, fitting);
    if (!line)
        return {};
    const std::string bare = line->substr(0, line->size() - 2); // OutgoingCommand adds CR LF
    const std::shared_ptr<net::DeliveryTally> tally = net::DeliveryTally::begin();
    QStringList addresses;
    for (const Target& target : targets()) {
        addresses << target.address;
        if (target.address.isEmpty()) {
            // Not signed in since the tree was read: nowhere to send it.
            tally->notReached(target.name);
            continue;
        }
        commands.submit(net::OutgoingCommand::line(target.address, quint16(main.Ports().IPClient), bare),
            tally->follow(target.name));
    }
    QPointer<MessageSender> self = this;
    tally->end([self, counted = std::weak_ptr<net::DeliveryTally>(tally)](const QStringList& notReached) {
        if (notReached.isEmpty() || !self)
            return;
        const std::shared_ptr<net::DeliveryTally> outcome = counted.lock();
        const bool reachedAny = outcome && outcome->reached() > 0;
        const QString text =
            (reachedAny ? SentNotAllMessage : SentToNoneMessage) + net::DeliveryTally::notReachedText(notReached);
        // Told from the event loop, never from inside the command queue's completion.
        QTimer::singleShot(0, self, [self, text] { self->main.Prompt().information(text); });
    });
    return addresses;
}

} // namespace varnel::master
