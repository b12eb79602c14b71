#pragma once
// The thumbnail grid window `TScreenShotViewGridDlg`: one `TZEMPicturePanel` (with its shadow)
// for each panel that the logic `ScreenShotGrid` places, the profile box, "Aktualisieren", the
// options for quality and repetition. The panels' menus are forwarded as signals.
#include "master/core/screens/ScreenShotGrid.h"
#include "platform/ui/HelpTopics.h"

#include <QImage>
#include <QWidget>

#include <memory>
#include <vector>

class QFrame;

namespace Ui {
class TScreenShotViewGridDlg;
}

namespace varnel::master {

class TZEMPicturePanel;

class TScreenShotViewGridDlg : public QWidget {
    Q_OBJECT
public:
    explicit TScreenShotViewGridDlg(TMainObject& main, QWidget* parent = nullptr);
    ~TScreenShotViewGridDlg() override;

    ScreenShotGrid& logic() { return grid; }
    // "Bildschirme" pressed: the logic's opened(), then the window is repainted.
    void opened();
    // Opens the window's help topic; without one "Hilfe" stays disabled.
    void setHelpOpener(OpenHelpTopic opener);
    const std::vector<TZEMPicturePanel*>& panelWidgets() const { return panels; }

signals:
    // `MyPictureClick`: the big view for this PC with its last picture.
    void bigImageRequested(const QString& address, const QString& room, const QString& clientSign, const QByteArray& jpeg);
    void messageRequested(const QString& room, const QString& clientSign);
    // "VNC Fernsteuerung": the VNC window for this PC (its opener starts the PC's VNC server first).
    void vncRequested(const QString& address, const QString& clientSign, const QString& room);
    void processListRequested(const QString& address, const QString& room, const QString& clientSign);

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void addPanel(int index);
    void updatePanel(int index);
    void removePanels();
    int indexOf(TZEMPicturePanel* panel) const;
    void MyPictureClick(TZEMPicturePanel* panel);
    void MyVNCControlClick(TZEMPicturePanel* panel);

    std::unique_ptr<Ui::TScreenShotViewGridDlg> ui;
    TMainObject& main;
    ScreenShotGrid grid;
    std::vector<TZEMPicturePanel*> panels;
    std::vector<QFrame*> shadows;
    QImage captionPicture;
    QImage placeholderPicture;
};

} // namespace varnel::master
