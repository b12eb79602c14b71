#include "platform/ui/TreeListWidget.h"

#include "common/Cp1252.h"

#include <QPixmap>
#include <QTreeWidget>

namespace varnel {
namespace {

void addRows(QTreeWidget& widget, QTreeWidgetItem* parent, const std::vector<TreeNode>& rows, const QList<QIcon>& icons,
             int columns)
{
    for (const auto& row : rows) {
        auto* item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(&widget);
        for (int column = 0; column < columns; ++column)
            item->setText(column, QString::fromStdString(cp1252ToUtf8(row.value(std::size_t(column)))));
        if (row.imageIndex >= 0 && row.imageIndex < icons.size())
            item->setIcon(0, icons[row.imageIndex]);
        addRows(widget, item, row.children, icons, columns);
    }
}

} // namespace

QList<QIcon> iconsOfIconFiles(const QList<QByteArray>& iconFiles)
{
    QList<QIcon> icons;
    for (const auto& file : iconFiles) {
        QPixmap picture;
        picture.loadFromData(file, "ICO");
        icons.append(picture.isNull() ? QIcon() : QIcon(picture));
    }
    return icons;
}

void showTreeList(QTreeWidget& widget, const TreeList& tree, const QList<QIcon>& icons, int columns)
{
    widget.clear();
    addRows(widget, nullptr, tree.rows, icons, columns);
}

} // namespace varnel
