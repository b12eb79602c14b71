#include "client/ui/RegistrationServices.h"

#include "client/core/ClientAgent.h"
#include "client/core/TMainObject.h"

#include <QDir>
#include <QFile>

namespace varnel {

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
    , registry_(programFolderOf(agent.settings()) / RegistryFolderName)
    , vnc_(services_, displayOf(options.display), programFolderOf(agent.settings()) / TInstallOptionsLogic::VncPasswordFileName)
    , installLogic_({agent.settings(), services_, vnc_, ctrlAltDel_, registry_, agent.log(), options.signingKeyFile})
    , installDlg_(installLogic_)
    , connectDlg_({agent.settings(), agent.documents(), agent.IPClient(), options.power ? *options.power : logind_,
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

RegistrationServices::~RegistrationServices()
{
    agent_.hooks().openConnectOptions = {};
}

} // namespace varnel
