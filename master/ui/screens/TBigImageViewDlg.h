#pragma once
// The big view `TBigImageViewDlg`: one pupil's picture, shrunk to fit or at its own size, and
// with "Steuern" a full-screen remote control whose mouse and keys the logic `BigImageView`
// turns into lines for the pupil's PC.
#include "master/core/screens/BigImageView.h"
#include "platform/ui/HelpTopics.h"

#include <QPixmap>
#include <QWidget>

#include <memory>

class QMouseEvent;

namespace Ui {
class TBigImageViewDlg;
}

namespace varnel::master {

class TBigImageViewDlg : public QWidget {
    Q_OBJECT
public:
    explicit TBigImageViewDlg(TMainObject& main, QWidget* parent = nullptr);
    ~TBigImageViewDlg() override;

    BigImageView& logic() { return view; }
    // Set by the opener: picture, address, labels and caption.
    void open(const QString& address, const QString& room, const QString& clientSign, const QByteArray& jpeg);
    // Opens the window's help topic; without one "Hilfe" stays disabled.
    void setHelpOpener(OpenHelpTopic opener);

signals:
    void messageRequested(const QString& room, const QString& clientSign);

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showPicture();
    // Shows the picture in the area: shrunk to fit, or at its own size ("Original", remote control).
    void fitPicture();
    void setOriginalSize(bool original);
    void remoteControlChanged(bool on);
    void imagePressed(const QMouseEvent& mouse);

    std::unique_ptr<Ui::TBigImageViewDlg> ui;
    BigImageView view;
    QPixmap fullPicture;
    bool originalSize = false;
    bool doubleClickReleasePending = false;
};

} // namespace varnel::master
