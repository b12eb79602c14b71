#pragma once
// The logic of the teacher's message dialog `TReceiveMessageDlg`: one `MESSAGE` line per target
// PC, to the marked clients of the classroom console's tree, to all of them, to every signed-in
// PC, or to one client. Sender and text travel quoted with inner quotes doubled, so quotes and
// commas arrive unchanged; a line break travels as a lone CR, which the pupil PC's line reader
// keeps inside the field and shows as a line break. The text is capped so the line stays below
// the line limit.
#include "master/core/TMainObject.h"

#include <QObject>
#include <QString>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace varnel::master {

class TMainObject;
namespace net {
class CommandQueue;
}

class MessageSender : public QObject {
    Q_OBJECT
public:
    enum Mode { MarkedClients = 0, WholeGroup = 1, AllConnected = 2, OneClient = 3 };

    // A top-level row of the classroom console's client tree: its `TCPConnectID` and whether it
    // is marked.
    using TreeRow = ConsoleTreeRow;
    using TreeRows = ConsoleTreeRows;

    // Bytes a line may hold before its LF, the CR included.
    static constexpr std::size_t MaxLineBytes = 16384;

    // Sends its commands through the master's shared `IPClient`.
    explicit MessageSender(TMainObject& main, QObject* parent = nullptr);

    void OpenForTree(Mode mode, TreeRows rows);
    void OpenForClient(const QString& clientIdent, const QString& targetText);

    Mode mode() const { return current; }
    // `Label1` ("Gesendet von": the signed-in teacher's full name, as the line carries it) and
    // `Label4` ("Senden an").
    const QString& senderLabel() const { return sender; }
    QString targetLabel() const;

    // The `MESSAGE` line with CR LF, or nothing when it would exceed the line limit.
    static std::optional<std::string> buildLine(const QString& senderName, const QString& text);
    // How many characters of `text` fit into a line from this sender.
    static int fittingLength(const QString& senderName, const QString& text);

    // "Senden": the addresses the line went to (empty memo: none). Once every line has gone out
    // or failed, the teacher is told which PCs it did not reach (SentNotAllMessage, or
    // SentToNoneMessage when it reached none): those with no address, the unreachable ones and
    // those where writing failed.
    QStringList SendMessages(const QString& text);
    static inline const QString SentNotAllMessage = QStringLiteral("Die Mitteilung wurde gesendet.");
    // Told in place of SentNotAllMessage when the message reached no PC at all.
    static inline const QString SentToNoneMessage = QStringLiteral("Die Mitteilung wurde an keinen PC gesendet.");

signals:
    // Asks the window to show itself.
    void openRequested();

private:
    struct Target {
        QString name;    // the PC's name, as the teacher knows it
        QString address;
    };
    std::vector<Target> targets();

    TMainObject& main;
    net::CommandQueue& commands;
    Mode current = AllConnected;
    TreeRows rows;
    QString clientIdent;
    QString sender;
    QString oneClientTarget;
};

} // namespace varnel::master
