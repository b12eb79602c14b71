#include "client/core/ProgramTreePackage.h"

#include "common/TKvStreams.h"
#include "common/TreeListStream.h"

#include <QBuffer>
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

void remapImages(TreeNode& row, const std::vector<int>& newIndex)
{
    const int image = row.imageIndex;
    if (image > 0 && static_cast<std::size_t>(image) < newIndex.size() && newIndex[image] != image) {
        row.imageIndex = row.selectedIndex = row.stateIndex = newIndex[image];
        row.setValue(4, std::to_string(newIndex[image]));
    }
    for (auto& child : row.children)
        remapImages(child, newIndex);
}

} // namespace

QByteArray ProgramTreePackage::iconFromPicture(const QString& file)
{
    QImageReader reader(file);
    const QImage image = reader.read();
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

std::string ProgramTreePackage::build(ShortcutScanResult& scan, QList<QByteArray>& icons)
{
    icons = {folderIcon()};
    std::vector<int> newIndex{0};
    for (const auto& picture : scan.icons) {
        QByteArray icon = iconFromPicture(QString::fromStdString(picture.string()));
        newIndex.push_back(icon.isEmpty() ? 0 : static_cast<int>(icons.size()));
        if (!icon.isEmpty())
            icons.push_back(std::move(icon));
    }
    for (auto& row : scan.tree.rows)
        remapImages(row, newIndex);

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
