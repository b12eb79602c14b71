#pragma once
// The big view `TBigImageViewDlg`: one pupil's picture, shrunk to fit or at its own size, and
// with "Steuern" a full-screen remote control whose mouse and keys the logic `BigImageView`
// turns into lines for the pupil's PC.
#include "master/core/screens/BigImageView.h"
#include "platform/ui/HelpTopics.h"

#include <QPixmap>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QMouseEvent;

namespace Ui {
class TBigImageViewDlg;
}

namespace varnel::master {

class TBigImageViewDlg : public QWidget {
    Q_OBJECT
public:
    // `cursor` tells where the teacher's mouse cursor stands on the screen (QCursor::pos()).
    explicit TBigImageViewDlg(TMainObject& main, QWidget* parent = nullptr,
        std::function<QPoint()> cursor = {});
    ~TBigImageViewDlg() override;

    BigImageView& logic() { return view; }
    // Set by the opener: picture, address, labels and caption.
    void open(const QString& address, const QString& room, const QString& clientSign, const QByteArray& jpeg);
    // Opens the window's help topic; without one "Hilfe" stays disabled.
    void setHelpOpener(OpenHelpTopic opener);
    // The point of the pupil's screen under the teacher's cursor, through the picture as it is
    // drawn now (fitted or at its own size, centred or not, scrolled); none beside the picture.
    std::optional<QPoint> pupilPointUnderCursor() const;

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
    std::function<QPoint()> cursor;
    BigImageView view;
    QPixmap fullPicture;
    bool originalSize = false;
    bool doubleClickReleasePending = false;
};

} // namespace varnel::master
