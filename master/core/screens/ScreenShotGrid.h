#pragma once
// The logic of the thumbnail grid `TScreenShotViewGridDlg`: which panels stand where, what each
// shows, and the `GiveScreen` requests to the pupil PCs. The window only draws the panels this
// class describes and forwards its controls; tests drive this class without a window.
#include "platform/Bitmap.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <string>
#include <vector>

namespace varnel::master {

class TMainObject;
namespace net {
class CommandQueue;
}

// One `TZEMPicturePanel` of the grid.
struct ThumbnailPanel {
    int tag = 0; // 1, 2, ... in placing order; also the tag of its shadow
    int x = 0, y = 0;
    QString RoomSign;
    QString ClientSign;
    QString IP;           // empty until a picture of that client has arrived
    std::string jpeg;     // the last picture as received (the big view shows it at full size)
    Bitmap picture;       // the decoded thumbnail; empty: the placeholder picture
    bool processListItem; // panels placed for a known client also offer "Laufende Anwendungen"
};

class ScreenShotGrid : public QObject {
    Q_OBJECT
public:
    static inline const QString AllClients = QStringLiteral("Alle Clients - Profilunabhängig");
    static constexpr int PanelWidth = 200, PanelHeight = 150;
    static constexpr int ColumnPitch = 212; // the width one column needs
    static constexpr int StepX = 210, StepY = 160, Margin = 10;
    static constexpr int ShadowOffset = 7;
    // A thumbnail is decoded no smaller than this (libjpeg scales it down on the way in).
    static constexpr int DecodeWidth = PanelWidth, DecodeHeight = PanelHeight;

    // Sends its commands through the master's shared `IPClient`; a PC's sign-out (the central
    // object's Events) shows the placeholder in its panels.
    explicit ScreenShotGrid(TMainObject& main, QObject* parent = nullptr);

    // The window's width, for the number of columns of the next ClearGrid.
    void setWindowWidth(int width) { windowWidth = width; }

    const std::vector<ThumbnailPanel>& panels() const { return placed; }
    int columns() const { return columnCount; }
    const QString& chosenProfile() const { return profile; }

    // The entries of the profile box after FillProfileBox, in sorted order.
    const QStringList& profileEntries() const { return entries; }

    void FillProfileBox();
    // "Bildschirme" pressed in the main window (the grid shown): the profile box is filled, the
    // timer set, and the first pictures are asked for at once rather than at the first tick.
    void opened();
    void chooseProfile(const QString& entry);
    void ClearGrid();
    void AddPlaceholderPanel(const QString& room, const QString& clientSign);
    void RequestScreens();
    void ReceiveScreen(const QByteArray& jpeg, const QString& senderAddress);
    // Every panel of this address gets the placeholder picture (a failed request, a sign-out).
    void ShowPlaceholderFor(const QString& address);

    // Window shown; the options panel's track bars ("Bildqualität", "Wiederholrate").
    void windowShown();
    void setQuality(int quality);
    void setRepeatSeconds(int seconds);
    // "Aktualisieren".
    void refresh();

signals:
    void cleared();
    void panelPlaced(int index);
    void panelChanged(int index);
    void profileEntriesChanged();

private:
    int placePanel(const QString& room, const QString& clientSign, const QString& ip);
    void setPicture(ThumbnailPanel& panel, const QByteArray& jpeg);
    void askForScreen(const QString& address);
    void requestAllConnected();
    void fillClientListOfProfile();
    void requestClientList();

    TMainObject& main;
    net::CommandQueue& commands;
    int windowWidth = 0;
    int columnCount = 1;
    int nextX = Margin, nextY = Margin;
    std::vector<ThumbnailPanel> placed;
    QStringList clientList; // RGC_IDENT of the chosen profile's clients
    QStringList entries;
    QString profile;
};

} // namespace varnel::master
