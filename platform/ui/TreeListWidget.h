#pragma once
// A row document shown in a tree widget, as the windows of both programs show program trees: the
// texts of the first columns (wire texts, code page 1252) and each row's image from a list of
// Windows icon files.
#include "common/TreeList.h"

#include <QByteArray>
#include <QIcon>
#include <QList>

class QTreeWidget;

namespace varnel {

// Icon n at index n; a file that cannot be read gives an empty icon in its place.
QList<QIcon> iconsOfIconFiles(const QList<QByteArray>& iconFiles);

// Replaces the rows of `widget` by the rows of `tree`: values 0 to columns - 1 as texts, the row's
// image index into `icons`.
void showTreeList(QTreeWidget& widget, const TreeList& tree, const QList<QIcon>& icons, int columns);

} // namespace varnel
