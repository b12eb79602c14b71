#include "master/ui/lessons/ProgramIcons.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QPixmap>
#include <QtEndian>

namespace varnel::master {

namespace {

quint32 littleEndian32(const QByteArray& bytes, qsizetype at)
{
    return qFromLittleEndian<quint32>(bytes.constData() + at);
}

// Whether every picture of an icon file is at most `side` pixels on each side, by what its own
// headers say (the directory's size bytes cannot tell more than 256): a BMP header's width and
// double height, or a PNG's IHDR. Also false for a file whose directory points outside it.
bool picturesFit(const QByteArray& ico, quint32 side)
{
    if (ico.size() < 6 || qFromLittleEndian<quint16>(ico.constData() + 2) != 1)
        return false;
    const int count = qFromLittleEndian<quint16>(ico.constData() + 4);
    if (count == 0 || ico.size() < 6 + 16 * qsizetype(count))
        return false;
    for (int i = 0; i < count; ++i) {
        const quint32 offset = littleEndian32(ico, 6 + 16 * i + 12);
        if (qsizetype(offset) + 24 > ico.size())
            return false;
        quint32 width = 0, height = 0;
        if (ico.mid(offset, 8) == QByteArray("\x89PNG\r\n\x1a\n", 8)) {
            width = qFromBigEndian<quint32>(ico.constData() + offset + 16);
            height = qFromBigEndian<quint32>(ico.constData() + offset + 20);
        } else {
            width = littleEndian32(ico, offset + 4);
            height = littleEndian32(ico, offset + 8) / 2; // the colour and the mask rows
        }
        if (width == 0 || width > side || height > side)
            return false;
    }
    return true;
}

} // namespace

QIcon ProgramIcons::decode(const QByteArray& bytes)
{
    if (!picturesFit(bytes, MaxSide))
        return {};
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "ico");
    const QImage image = reader.read();
    if (image.isNull())
        return {};
    return QIcon(QPixmap::fromImage(image));
}

QList<QIcon> ProgramIcons::imageList(const std::vector<QByteArray>& entries)
{
    QList<QIcon> icons;
    for (const QByteArray& bytes : entries) {
        QIcon icon = decode(bytes);
        if (icon.isNull())
            break;
        icons << icon;
    }
    return icons;
}

} // namespace varnel::master
