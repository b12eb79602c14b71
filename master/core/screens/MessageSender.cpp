#include "master/core/screens/MessageSender.h"

#include "common/CommandLine.h"
#include "common/Cp1252.h"
#include "master/core/Logging.h"
#include "master/core/TMainObject.h"
#include "master/core/db/Connected.h"
#include "master/core/net/CommandQueue.h"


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

QStringList MessageSender::targets()
{
    QStringList addresses;
    if (current == MarkedClients || current == WholeGroup) {
        if (rows)
            for (const TreeRow& row : rows())
                if (current == WholeGroup || row.marked)
                    addresses << row.address;
        return addresses;
    }
    try {
        db::Connected connected(main.Connection());
        addresses = current == AllConnected ? connected.addresses() : connected.addressesOf(clientIdent);
    } catch (const std::exception& error) {
        // a database error ends the sending
        qCWarning(masterLog) << "message targets not read:" << error.what();
    }
    return addresses;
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
    const QStringList addresses = targets();
    const std::string bare = line->substr(0, line->size() - 2); // OutgoingCommand adds CR LF
    for (const QString& address : addresses)
        commands.submit(net::OutgoingCommand::line(address, quint16(main.Ports().IPClient), bare));
    return addresses;
}

} // namespace varnel::master
