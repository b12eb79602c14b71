#include "master/ui/ProgramTreeIcons.h"

#include <QPixmap>

namespace varnel::master {

QList<QIcon> programTreeIcons(const QList<QByteArray>& iconFiles)
{
    QList<QIcon> icons;
    for (const auto& file : iconFiles) {
        QPixmap picture;
        picture.loadFromData(file, "ICO");
        icons.append(picture.isNull() ? QIcon() : QIcon(picture));
    }
    return icons;
}

} // namespace varnel::master
