#pragma once
// The logic of the VNC window `TVNCControlWindowDlg`: full remote control of one pupil PC. The
// openers start the PC's VNC server ("SetVNCValues,START,57000" through `IPClient`), wait a
// second (a timer) and open the window. Every activation reads "VarnelVNC.INI" again and connects
// unless a session is already up or on its way; the caption names room, PC and address.
// An error shows "Error: " and the text, a warning "Warnung: "; after an error the window closes
// once its message is acknowledged, so a failure that comes back at once cannot lock the teacher
// in a loop of messages. Closing switches back to the waiting page and ends the session.
#include "master/core/vnc/VncConnection.h"
#include "master/core/vnc/VncViewerSettings.h"

#include <QObject>
#include <QString>

namespace varnel::master {

class TMainObject;

class TVNCControlWindowLogic : public QObject {
    Q_OBJECT
public:
    enum Page { StartVNC = 0, ShowVNC = 1 };
    // Shown after "Error: " when the PC has no address (it is not signed in); %1 is its name.
    static inline const QString NoAddressText =
        QStringLiteral("Der Arbeitsplatz %1 hat keine Adresse, er ist nicht angemeldet. Es wird keine Verbindung aufgebaut.");
    static inline const QString WaitingText = QStringLiteral("VNC Verbindung wird hergestellt        ...bitte warten");
    // The line that starts the pupil PC's VNC server, and the wait before the window opens.
    static constexpr const char* StartLine = "SetVNCValues,START,57000";
    static constexpr int StartWaitMs = 1000;

    explicit TVNCControlWindowLogic(TMainObject& main, QObject* parent = nullptr);

    VncConnection& vnc() { return connection; }
    QString settingsPath() const;

    // What every opener does: start the PC's VNC server, then `OpenVncWindow` a second later.
    void StartAndOpen(const QString& ip, const QString& pcName, const QString& room);
    // Remembers the PC and asks the window to show itself (modally).
    void OpenVncWindow(const QString& ip, const QString& pcName, const QString& room);

    void activated();
    void closed();

    int page() const { return currentPage; }
    QString caption() const;
    const QString& ip() const { return address; }
    const VncViewerSettings& settings() const { return current; }

signals:
    void showRequested();
    void pageChanged(int page);
    void captionChanged(const QString& caption);
    // "Error: ..." (the window closes once it is acknowledged) and "Warnung: ...".
    void errorShown(const QString& text);
    void warningShown(const QString& text);

private:
    void setPage(int page);
    void connectedToServer();
    void connectionFailed(const QString& message);

    TMainObject& main;
    VncConnection connection;
    VncViewerSettings current;
    QString address, pcName, room;
    int currentPage = ShowVNC; // the page of the first showing
    bool failedUntilClosed = false;
};

} // namespace varnel::master
