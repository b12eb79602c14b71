#include "client/core/TeacherSignIn.h"

#include "client/core/ClientLogging.h"
#include "client/core/MasterConnection.h"
#include "client/core/TMainObject.h"
#include "client/core/TreeManager.h"
#include "common/AtomicFile.h"
#include "common/CommandLine.h"
#include "common/Cp1252.h"

namespace varnel::client {

TeacherSignIn::TeacherSignIn(TMainObject& settings, TreeManager& documents, MasterConnection& IPClient,
                             int replyTimeoutMs)
    : settings_(settings)
    , documents_(documents)
    , IPClient_(IPClient)
    , replyTimeoutMs_(replyTimeoutMs)
{
}

bool TeacherSignIn::canSignIn() const
{
    return IPClient_.isConnected();
}

void TeacherSignIn::CheckLogin(const QString& userName, const QString& password, Done done)
{
    if (userName.isEmpty() || password.isEmpty()) {
        done(Outcome::Refused, {});
        return;
    }
    const std::string line = CommandLineWriter("SECURE")
                                 .quoted(utf8ToCp1252(userName.toUpper().toStdString()))
                                 .quoted(utf8ToCp1252(password.toUpper().toStdString()))
                                 .line();
    IPClient_.request(line, replyTimeoutMs_, [this, done](std::optional<std::string> reply, const QString& error) {
        if (!reply) {
            done(Outcome::Failed, error);
            return;
        }
        try {
            writeFileAtomically(settings_.replyFilePath().toStdString(), *reply);
        } catch (const std::exception& error) {
            qCWarning(clientLog) << "sign-in reply not kept:" << error.what();
        }
        TreeList answer;
        const bool read = TreeManager::loadBytes(answer, *reply);
        if (read)
            documents_.RestrictTree = answer;
        done(read && answer.text(0) == "OK" ? Outcome::Accepted : Outcome::Refused, {});
    });
}

} // namespace varnel::client
