#include "client/ui/RegistrationServices.h"

#include "client/core/ClientAgent.h"
#include "client/core/TMainObject.h"
#include "common/ClientFiles.h"

#include <QDir>
#include <QFile>

namespace varnel::client {

namespace {

std::filesystem::path programFolderOf(const TMainObject& settings)
{
    return QFile::encodeName(QDir(settings.programFolder()).absolutePath()).toStdString();
}

std::string displayOf(const std::string& given)
{
    return given.empty() ? qEnvironmentVariable("DISPLAY").toStdString() : given;
}

} // namespace

RegistrationServices::RegistrationServices(ClientAgent& agent, Options options)
    : agent_(agent)
    , services_(options.systemRoot)
    , ctrlAltDel_(options.systemRoot)
    , vnc_(services_, displayOf(options.display), programFolderOf(agent.settings()) / TInstallOptionsLogic::VncPasswordFileName)
    , installLogic_({agent.settings(), services_, vnc_, ctrlAltDel_,
                     QDir(agent.settings().programFolder()).filePath(QString::fromLatin1(ClientFiles::RegistryFolder)), agent.log(),
                     options.signingKeyFile})
    , installDlg_(installLogic_)
    , connectDlg_({agent.settings(), agent.documents(), options.power ? *options.power : logind_,
                   installDlg_})
{
    agent.hooks().openConnectOptions = [this](std::function<void()> done) {
        agent_.signIn().setPaused(true);
        connectDlg_.ask([this, done = std::move(done)] {
            agent_.signIn().setPaused(false);
            if (done)
                done();
        });
    };
}

void RegistrationServices::applyVncSettings(const VncServerSettings::Values& values)
{
    std::string error;
    if (!vnc_.apply(values.port, values.passwordRequired, error))
        agent_.log().append(QStringLiteral("VNC ERROR - ") + QString::fromStdString(error));
}

RegistrationServices::~RegistrationServices()
{
    agent_.hooks().openConnectOptions = {};
}

} // namespace varnel::client
