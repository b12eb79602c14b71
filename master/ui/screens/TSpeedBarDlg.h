#pragma once
// The speed bar `TSpeedBarDlg` behind "SpeedBar": a frameless window that stays on top in the top
// right corner of the screen, 248 pixels wide, 100 high or, with its thumbnails, the screen's
// height. Made once; its logic `TSpeedBarLogic` decides, the window only shows and forwards.
#include "master/core/screens/TSpeedBarLogic.h"

#include <QImage>
#include <QWidget>

#include <memory>
#include <vector>

class QFrame;

namespace Ui {
class TSpeedBarDlg;
}

namespace varnel::master {

class TZEMPicturePanel;

class TSpeedBarDlg : public QWidget {
    Q_OBJECT
public:
    explicit TSpeedBarDlg(TMainObject& main, QWidget* parent = nullptr);
    ~TSpeedBarDlg() override;

    TSpeedBarLogic& logic() { return bar; }
    const std::vector<TZEMPicturePanel*>& panelWidgets() const { return panels; }
    const std::vector<QFrame*>& shadowWidgets() const { return shadows; }

signals:
    // A thumbnail asks for the big view (`TGetBigImageThread`), the message dialog or the VNC window.
    void bigImageRequested(const QString& address, const QString& room, const QString& clientSign, const QByteArray& jpeg);
    void messageRequested(const QString& room, const QString& clientSign);
    void vncRequested(const QString& address, const QString& clientSign, const QString& room);

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void placeOnScreen();
    void showQuickButtons();
    void showStatus(const QString& text);
    void showProfiles();
    void showChecks();
    void showThumbnails();
    void updateThumbnail(int index);
    void bigImage(TZEMPicturePanel* panel);
    const SpeedBarThumbnail* modelOf(TZEMPicturePanel* panel) const;

    std::unique_ptr<Ui::TSpeedBarDlg> ui;
    TSpeedBarLogic bar;
    QImage captionPicture, emptyPicture;
    std::vector<TZEMPicturePanel*> panels;
    std::vector<QFrame*> shadows;
};

} // namespace varnel::master
