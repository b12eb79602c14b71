#pragma once
// The information window without its widgets: the version labels, the news probe and "Optionen".
// The probe is one asynchronous connect to the news host (port 80, or the port after "host:"),
// started once by the start-up when the version is known; nothing waits for it, and only when it
// connects is the news page shown (newsReachable). While `NewsHost` or `NewsPage` is empty (their
// default) nothing is probed. Main thread only.
#include <QObject>
#include <QString>
#include <QUrl>

#include <optional>

class QTcpSocket;

namespace varnel::master {

class TMainObject;

class TMainInfoWindowLogic : public QObject {
    Q_OBJECT

public:
    static inline const QString AdministratorOnlyMessage =
        QStringLiteral("Diese Funktion steht nur dem Programmadministrator zur Verfügung");
    static constexpr quint16 NewsPort = 80;

    struct NewsAddress {
        QString host;
        quint16 port = NewsPort;
    };
    // "host" or "host:port"; nothing for an empty text or a port that is not 1 to 65535.
    static std::optional<NewsAddress> parseNewsHost(const QString& text);

    // `newsAllowed`: whether a news page can be shown at all (the web view refuses to run as
    // root); without it nothing is probed.
    TMainInfoWindowLogic(TMainObject& main, bool newsAllowed, QObject* parent = nullptr);
    ~TMainInfoWindowLogic() override;

    // Called once by the start-up after `VersionText` and `FileDateText` are known: the labels,
    // then the probe when `ShowNews` is on and a news host and page are set.
    void FillInfoWindow();
    const QString& versionText() const { return version; }
    const QString& fileDateText() const { return fileDate; }
    bool isProbing() const;

    // "Optionen": the settings for the administrator, a message for everyone else.
    void Optionen();

signals:
    void labelsChanged();
    // The news host answered: the window shows this page.
    void newsReachable(const QUrl& page);
    // The administrator asked for the settings dialog.
    void settingsRequested();

private:
    void probeConnected();

    TMainObject& main;
    const bool newsAllowed;
    QString version, fileDate;
    QTcpSocket* probe = nullptr;
};

} // namespace varnel::master
