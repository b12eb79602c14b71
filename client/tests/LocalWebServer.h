#pragma once
// Tests only: a small web server on loopback that serves fixed pages by path and writes down
// every path asked for, so a test sees which navigations of a browser really happened.
#include <QMap>
#include <QStringList>
#include <QTcpServer>

namespace varnel::client::test {

class LocalWebServer : public QObject {
    Q_OBJECT
public:
    // Listens on 127.0.0.1 on a free port; `pages` maps a path ("/start") to its HTML.
    explicit LocalWebServer(QMap<QString, QString> pages);

    QString url(const QString& path) const;
    // The paths asked for, in order (the browser's own "/favicon.ico" left out).
    const QStringList& requests() const { return requests_; }

private:
    void answer();

    QTcpServer server_;
    QMap<QString, QString> pages_;
    QStringList requests_;
};

} // namespace varnel::client::test
