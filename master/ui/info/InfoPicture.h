#pragma once
// One page picture of the information window: it fills its widget, scaled, and lies under the
// page's other widgets. The five pictures are drawn here, in the console's own colours.
#include <QImage>
#include <QWidget>

namespace varnel::master {

class InfoPicture : public QWidget {
    Q_OBJECT
public:
    explicit InfoPicture(QWidget* parent = nullptr);

    void setPicture(const QImage& picture);
    const QImage& picture() const { return shown; }

    // The picture of page `page` (0 to 4), `size` large.
    static QImage pagePicture(int page, QSize size = {1024, 768});

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage shown;
};

} // namespace varnel::master
