#pragma once
// `GETREGISTRY` on the pupil PC, the logic of the scan dialog `TReadRegisterDlg`: the dialog
// opens, three seconds later the scan starts ("Programme"), `WorkRegApp` tells the master, the
// profile folders are scanned on a worker thread, the `ProgramTree` goes to the master's
// `ImagePort`, and two seconds after that the dialog closes; `ReadyRegApp` follows its closing.
// Nothing here waits: commands, screenshots and the tray go on while the scan runs. A second
// `GETREGISTRY` while the dialog is open is ignored.
#include "client/core/ShortcutScanner.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <QTimer>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

class QThread;

namespace varnel::client {

class ClientAgent;

class TReadRegisterLogic : public QObject {
    Q_OBJECT
public:
    static inline const QString FirstStatus = QStringLiteral("Starten Sie mit \"Programme\"");
    static inline const QString ScanningStatus = QStringLiteral("Scannen des PC in Arbeit...");

    struct Options {
        // The desktop folder of the signed-in desktop user; default: that of the pupil session.
        std::function<std::string()> desktopFolder;
        ShortcutScanner::Options scanner; // default: the agent's PATH and the icon folders
        // The common profile's folders; default: the system's application folders.
        std::optional<std::vector<std::filesystem::path>> commonFolders;
        int startDelayMs = 3000;
        int closeDelayMs = 2000;
        int animationMs = 1000;
        int connectTimeoutMs = 3000;
    };

    static constexpr int ProgressMax = 60;

    TReadRegisterLogic(ClientAgent& agent, Options options, QObject* parent = nullptr);
    ~TReadRegisterLogic() override;

    // The body of `GETREGISTRY`.
    void GetRegistry();
    // "Programme": the scan.
    void ScanShortcuts();
    // The dialog closes ("Beenden", or the scan is done): a running scan is stopped, `ReadyRegApp`
    // is sent.
    void close();

    bool isOpen() const { return open_; }
    bool isScanning() const { return scanning_; }

signals:
    void opened();
    void statusChanged(const QString& text);
    void programmeEnabled(bool enabled);
    void progressShown(bool visible);
    void progressChanged(int value);
    // The scanned tree with its icon files (image n at index n), to show in the dialog.
    void treeScanned(const varnel::TreeList& tree, const QList<QByteArray>& icons);
    // A failure the pupil is told about in a message.
    void failed(const QString& error);
    void closed();
    // The `ProgramTree` has been handed to the connection (tests, logging).
    void treeSent(int rows, int images);

private:
    struct Outcome;
    void scanFinished();
    void stopAnimation();
    void send(std::shared_ptr<Outcome> outcome);
    void fail(const QString& error);
    bool sendLine(const std::string& wireLine, QString* error);

    ClientAgent& agent;
    Options options_;
    QTimer startTimer_;
    QTimer animationTimer_;
    QTimer closeTimer_;
    bool open_ = false;
    bool scanning_ = false;
    bool closeWhenDone_ = false;
    int progress_ = 0;
    std::atomic<bool> cancel_{false};
    QThread* worker_ = nullptr;
    std::shared_ptr<Outcome> outcome_;
};

} // namespace varnel::client
