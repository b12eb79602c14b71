#include "client/core/TReadRegisterLogic.h"

#include "client/core/ProgramLocator.h"

#include "client/core/BlockSender.h"
#include "client/core/ClientAgent.h"
#include "client/core/ProgramTreePackage.h"
#include "client/core/TMainObject.h"
#include "common/CommandLine.h"
#include "common/Cp1252.h"
#include "common/Ports.h"
#include "platform/DesktopEntry.h"
#include "platform/PupilSession.h"

#include <QThread>

namespace varnel::client {

struct TReadRegisterLogic::Outcome {
    ShortcutScanResult scan;
    std::string container;
    QList<QByteArray> icons;
    QString error;
};

namespace {

// The signed-in desktop user's session, not the agent's own account.
PupilSession pupilSession()
{
    try {
        return PupilSession::current();
    } catch (const std::runtime_error&) {
        return {};
    }
}

} // namespace

TReadRegisterLogic::TReadRegisterLogic(ClientAgent& clientAgent, Options options, QObject* parent)
    : QObject(parent), agent(clientAgent), options_(std::move(options))
{
    if (!options_.desktopFolder)
        options_.desktopFolder = [] {
            const std::string home = pupilSession().home;
            return home.empty() ? std::string() : home + "/Desktop";
        };
    const PupilSession session = pupilSession();
    if (options_.scanner.searchPath.empty()) {
        const auto path = session.environment.find("PATH");
        options_.scanner.searchPath = path != session.environment.end() ? path->second : defaultSearchPath();
    }
    // The names in the pupil's language, not the agent's.
    if (options_.scanner.locales.empty())
        options_.scanner.locales = environmentLocales(session.environment);
    if (options_.scanner.iconFolders.empty())
        options_.scanner.iconFolders = iconFolders();
    if (!options_.commonFolders)
        options_.commonFolders = ProgramLocator::systemApplicationFolders();
    options_.scanner.commonFolders = *options_.commonFolders;
    options_.scanner.cancel = &cancel_;

    startTimer_.setSingleShot(true);
    closeTimer_.setSingleShot(true);
    connect(&startTimer_, &QTimer::timeout, this, &TReadRegisterLogic::ScanShortcuts);
    connect(&closeTimer_, &QTimer::timeout, this, [this] {
        if (closeWhenDone_)
            close();
    });
    connect(&animationTimer_, &QTimer::timeout, this, [this] {
        progress_ = progress_ >= ProgressMax ? 0 : progress_ + 1;
        emit progressChanged(progress_);
    });
    agent.dispatcher().registerHandler("GETREGISTRY", [this](const CommandRequest&) { GetRegistry(); });
}

TReadRegisterLogic::~TReadRegisterLogic()
{
    cancel_ = true;
    if (worker_) {
        worker_->wait();
        delete worker_;
    }
}

void TReadRegisterLogic::GetRegistry()
{
    if (open_)
        return;
    open_ = true;
    closeWhenDone_ = true;
    emit statusChanged(FirstStatus);
    emit programmeEnabled(false);
    emit progressShown(false);
    emit opened();
    startTimer_.start(options_.startDelayMs);
}

bool TReadRegisterLogic::sendLine(const std::string& wireLine, QString* error)
{
    return agent.IPClient().sendLine(wireLine, error);
}

void TReadRegisterLogic::ScanShortcuts()
{
    startTimer_.stop();
    if (scanning_)
        return;
    if (worker_) { // a scan stopped by closing has not ended yet
        startTimer_.start(100);
        return;
    }
    const TMainObject& settings = agent.settings();
    QString error;
    const std::string workRegApp = CommandLineWriter("WorkRegApp")
                                       .bare(utf8ToCp1252(settings.RoomSign.toStdString()))
                                       .bare(utf8ToCp1252(settings.ClientSign.toStdString()))
                                       .line();
    if (!sendLine(workRegApp, &error)) {
        fail(error);
        return;
    }
    scanning_ = true;
    cancel_ = false;
    emit programmeEnabled(false);
    emit statusChanged(ScanningStatus);
    progress_ = 0;
    emit progressChanged(0);
    emit progressShown(true);
    animationTimer_.start(options_.animationMs);

    const auto outcome = std::make_shared<Outcome>();
    const std::string desktop = options_.desktopFolder();
    const std::filesystem::path profiles = desktop.empty() ? std::filesystem::path() : ShortcutScanner::profilesFolder(desktop);
    worker_ = QThread::create([outcome, profiles, scannerOptions = options_.scanner] {
        try {
            ShortcutScanner scanner(scannerOptions);
            outcome->scan = scanner.scan(profiles);
            if (outcome->scan.cancelled)
                return;
            outcome->scan.rowCount = pruneAndNumber(outcome->scan.tree);
            outcome->container = ProgramTreePackage::build(outcome->scan, outcome->icons);
        } catch (const std::exception& e) {
            outcome->error = QString::fromStdString(e.what());
        }
    });
    outcome_ = outcome;
    connect(worker_, &QThread::finished, this, &TReadRegisterLogic::scanFinished);
    worker_->start();
}

void TReadRegisterLogic::scanFinished()
{
    worker_->wait();
    delete worker_;
    worker_ = nullptr;
    const auto outcome = std::exchange(outcome_, nullptr);
    if (!scanning_ || outcome->scan.cancelled)
        return; // closed while scanning
    if (!outcome->error.isEmpty()) {
        fail(outcome->error);
        return;
    }
    emit treeScanned(outcome->scan.tree, outcome->icons);
    emit statusChanged(QStringLiteral("Dateiübertragung läuft: %1 Dateien übertragen...").arg(outcome->scan.rowCount));
    send(outcome);
}

void TReadRegisterLogic::send(std::shared_ptr<Outcome> outcome)
{
    const TMainObject& settings = agent.settings();
    const int port = portFor(settings.SrvPort, PortOffset::Image);
    if (port <= 0 || port > 65535) {
        fail(QStringLiteral("Ungültiger Port %1").arg(port));
        return;
    }
    const QByteArray payload(outcome->container.data(), qsizetype(outcome->container.size()));
    sendBlockTo(this, settings.SrvAddress, quint16(port), options_.connectTimeoutMs, payload, [this, outcome](const QString& error) {
        if (!scanning_)
            return;
        if (!error.isEmpty()) {
            fail(error);
            return;
        }
        stopAnimation();
        emit statusChanged(QStringLiteral("Dateiübertragung abgeschlossen: %1 Dateien übertragen.").arg(outcome->icons.size()));
        emit treeSent(outcome->scan.rowCount, int(outcome->icons.size()));
        closeTimer_.start(options_.closeDelayMs);
    });
}

void TReadRegisterLogic::stopAnimation()
{
    scanning_ = false;
    animationTimer_.stop();
    emit progressShown(false);
}

void TReadRegisterLogic::fail(const QString& error)
{
    // The scan stops here; the dialog stays until the pupil closes it.
    stopAnimation();
    closeWhenDone_ = false;
    emit failed(error);
}

void TReadRegisterLogic::close()
{
    if (!open_)
        return;
    open_ = false;
    cancel_ = true;
    startTimer_.stop();
    closeTimer_.stop();
    stopAnimation();
    emit closed();
    QString error;
    if (!sendLine(CommandLineWriter("ReadyRegApp").line(), &error))
        emit failed(error);
}

} // namespace varnel::client
