#include "client/core/ProgramTreePackage.h"

#include "common/TKvStreams.h"
#include "common/TreeListStream.h"
#include "platform/DesktopEntry.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>

#include <vector>

namespace varnel::client {
namespace {

constexpr int IconSize = ShortcutScanner::IconSize;

QByteArray iconBytes(const QImage& image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "ico");
    const QImage scaled = image.convertToFormat(QImage::Format_ARGB32)
                              .scaled(IconSize, IconSize, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return writer.write(scaled) ? bytes : QByteArray();
}

} // namespace

QByteArray ProgramTreePackage::iconFromPicture(const QString& file)
{
    // The picture may lie where the pupil writes: its bytes come through the guarded read.
    const std::string bytes = readIconFile(QFile::encodeName(file).toStdString());
    QByteArray data(bytes.data(), qsizetype(bytes.size()));
    QBuffer buffer(&data);
    QImageReader reader(&buffer);
    const QImage image = bytes.empty() ? QImage() : reader.read();
    return image.isNull() ? QByteArray() : iconBytes(image);
}

QByteArray ProgramTreePackage::folderIcon()
{
    QImage image(IconSize, IconSize, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setPen(QColor(0x9a, 0x7b, 0x1c));
    painter.setBrush(QColor(0xe8, 0xc2, 0x4a));
    painter.drawRect(1, 2, 6, 3);  // the tab
    painter.setBrush(QColor(0xf6, 0xd8, 0x6b));
    painter.drawRect(1, 4, 13, 9); // the folder
    painter.end();
    return iconBytes(image);
}

QByteArray ProgramTreePackage::programIcon()
{
    QImage image(IconSize, IconSize, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setPen(QColor(0x30, 0x40, 0x60));
    painter.setBrush(QColor(0xf4, 0xf4, 0xf4));
    painter.drawRect(1, 2, 13, 11); // the window
    painter.setBrush(QColor(0x3a, 0x6e, 0xc8));
    painter.drawRect(1, 2, 13, 3);  // its title bar
    painter.end();
    return iconBytes(image);
}

std::string ProgramTreePackage::build(ShortcutScanResult& scan, QList<QByteArray>& icons)
{
    icons = {folderIcon()};
    for (const auto& picture : scan.icons) {
        // Only shortcuts have pictures: one that cannot be read shows the generic program icon.
        QByteArray icon = picture.empty() ? QByteArray() : iconFromPicture(QString::fromStdString(picture.string()));
        icons.push_back(icon.isEmpty() ? programIcon() : std::move(icon));
    }

    TKvStreams container;
    container.SetCompressed(true);
    container.AddStream("TREE", TreeListStream::write(scan.tree));
    for (qsizetype n = 0; n < icons.size(); ++n)
        container.AddStream(std::to_string(n), std::string(icons[n].constData(), std::size_t(icons[n].size())));
    std::string bytes;
    container.SaveToStream(bytes);
    return bytes;
}

} // namespace varnel::client
