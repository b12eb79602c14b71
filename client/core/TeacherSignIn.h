#pragma once
// `CheckLogin`: the teacher sign-in that guards "Optionen" and "Beenden". The master checks the
// user name and password (`SECURE`) and answers "OK" when it accepts them.
#include <QString>

#include <functional>

namespace varnel::client {

class MasterConnection;
class TMainObject;
class TreeManager;

class TeacherSignIn {
public:
    enum class Outcome { Accepted, Refused, Failed };
    // `error` holds the network layer's text when the outcome is `Failed`.
    using Done = std::function<void(Outcome outcome, const QString& error)>;

    TeacherSignIn(TMainObject& settings, TreeManager& documents, MasterConnection& IPClient, int replyTimeoutMs);

    // False while the agent has no connection to the master.
    bool canSignIn() const;

    // Both boxes filled: sends `SECURE` with both in upper case, stores the reply like every
    // reply of the master and accepts when its row 0 reads "OK". An empty box is refused without
    // asking the master.
    void CheckLogin(const QString& userName, const QString& password, Done done);

private:
    TMainObject& settings_;
    TreeManager& documents_;
    MasterConnection& IPClient_;
    int replyTimeoutMs_;
};

} // namespace varnel::client
