#pragma once
// Tells the master which programs of the replacement start menu this PC could not offer, with a
// `MissingApps` line on the agent's connection to the master: after each build of the menu, with
// no names when the menu is switched off (nothing is missing then), and again after each sign-in
// while a menu is on, since the master forgets a PC's report when the PC signs out.
#include <QObject>

#include <functional>
#include <string>

namespace varnel::client {

class ReplacementStartMenu;

class MissingProgramsReporter : public QObject {
    Q_OBJECT
public:
    // `clientIdent` gives the agent's ClientGUID; `send` writes a line (CR LF included) to the
    // master and is false when there is no connection.
    MissingProgramsReporter(const ReplacementStartMenu& menu, std::function<std::string()> clientIdent,
                            std::function<bool(const std::string& line)> send, QObject* parent = nullptr);

    // The agent has signed in: a menu in force is reported again.
    void signedIn();

private:
    void report();

    const ReplacementStartMenu& menu_;
    std::function<std::string()> clientIdent_;
    std::function<bool(const std::string& line)> send_;
};

} // namespace varnel::client
