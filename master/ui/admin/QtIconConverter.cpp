#include "master/ui/admin/QtIconConverter.h"

#include <QBuffer>
#include <QImage>

namespace varnel::master {

QByteArray QtIconConverter::toIco(const QByteArray& picture) const
{
    QImage image = QImage::fromData(picture);
    if (image.isNull())
        return {};
    if (image.width() > 256 || image.height() > 256)
        image = image.scaled(256, 256, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    QByteArray ico;
    QBuffer buffer(&ico);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "ICO"))
        return {};
    return ico;
}

} // namespace varnel::master
