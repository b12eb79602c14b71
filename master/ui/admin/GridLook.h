#pragma once
// Colours and fonts of a grid layout on Qt widgets: 0x00BBGGRR colours and the system colours
// (top bit set) as the palette's, font name, size, colour and style.
#include "master/core/admin/GridLayout.h"

#include <QColor>
#include <QFont>
#include <QPalette>

class QLabel;
class QTableView;

namespace varnel::master {

QColor toQColor(admin::GridColor color, const QPalette& palette = {});
admin::GridColor fromQColor(const QColor& color);
QFont toQFont(const admin::GridFont& font);
admin::GridFont fromQFont(const QFont& font, admin::GridColor color);

// Applies colours, fonts and display options to the grid's view and its two labels.
void applyGridLook(QTableView& view, QLabel& groupPanel, QLabel& searchText, const admin::GridLayout& layout);

} // namespace varnel::master
