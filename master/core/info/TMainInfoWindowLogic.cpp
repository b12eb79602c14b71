#include "master/core/info/TMainInfoWindowLogic.h"

#include "master/core/Logging.h"
#include "master/core/TMainObject.h"

#include <QTcpSocket>

namespace varnel::master {

std::optional<TMainInfoWindowLogic::NewsAddress> TMainInfoWindowLogic::parseNewsHost(const QString& text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    const qsizetype colon = trimmed.lastIndexOf(QLatin1Char(':'));
    if (colon < 0 || trimmed.count(QLatin1Char(':')) > 1) // a name, or an IPv6 address without a port
        return NewsAddress{trimmed, NewsPort};
    bool isNumber = false;
    const uint port = trimmed.mid(colon + 1).toUInt(&isNumber);
    if (colon == 0 || !isNumber || port == 0 || port > 65535)
        return std::nullopt;
    return NewsAddress{trimmed.left(colon), quint16(port)};
}

TMainInfoWindowLogic::TMainInfoWindowLogic(TMainObject& mainObject, bool allowed, QObject* parent)
    : QObject(parent), main(mainObject), newsAllowed(allowed)
{
}

TMainInfoWindowLogic::~TMainInfoWindowLogic() = default;

bool TMainInfoWindowLogic::isProbing() const
{
    return probe && probe->state() != QAbstractSocket::UnconnectedState;
}

void TMainInfoWindowLogic::FillInfoWindow()
{
    version = main.VersionText;
    fileDate = main.FileDateText;
    emit labelsChanged();
    if (!main.ShowNews || !newsAllowed || probe || main.NewsPage.trimmed().isEmpty())
        return;
    const auto address = parseNewsHost(main.NewsHost);
    if (!address) {
        if (!main.NewsHost.trimmed().isEmpty())
            qCInfo(masterLog) << "news host" << main.NewsHost << "is no host or host:port; no news";
        return;
    }
    probe = new QTcpSocket(this);
    connect(probe, &QTcpSocket::connected, this, &TMainInfoWindowLogic::probeConnected);
    connect(probe, &QTcpSocket::errorOccurred, this, [this](QAbstractSocket::SocketError) {
        // The panel keeps its two texts; nobody is told.
        qCInfo(masterLog) << "news host not reached:" << probe->errorString();
    });
    probe->connectToHost(address->host, address->port);
}

void TMainInfoWindowLogic::probeConnected()
{
    probe->abort(); // the probe sends nothing: the page is loaded by the browser
    emit newsReachable(QUrl::fromUserInput(main.NewsPage.trimmed()));
}

void TMainInfoWindowLogic::Optionen()
{
    if (main.SignedInUser.USR_IDENT.trimmed() == main.AdminIdent)
        emit settingsRequested();
    else
        main.Prompt().information(AdministratorOnlyMessage);
}

} // namespace varnel::master
