#include "master/ui/admin/GridLook.h"

#include <QFontMetrics>
#include <QStyle>
#include <QHeaderView>
#include <QLabel>
#include <QTableView>

namespace varnel::master {

QColor toQColor(admin::GridColor color, const QPalette& palette)
{
    if (color < 0) { // a system colour: its index in the low byte
        switch (color & 0xFF) {
        case 5: return palette.color(QPalette::Base);
        case 8: return palette.color(QPalette::Text);
        case 13: return palette.color(QPalette::Highlight);
        case 14: return palette.color(QPalette::HighlightedText);
        default: return palette.color(QPalette::Button);
        }
    }
    return QColor(color & 0xFF, (color >> 8) & 0xFF, (color >> 16) & 0xFF);
}

admin::GridColor fromQColor(const QColor& color)
{
    return admin::GridColor(color.red() | (color.green() << 8) | (color.blue() << 16));
}

QFont toQFont(const admin::GridFont& font)
{
    QFont qt(font.name);
    qt.setPointSize(font.size);
    qt.setBold(font.bold);
    qt.setItalic(font.italic);
    qt.setUnderline(font.underline);
    qt.setStrikeOut(font.strikeOut);
    return qt;
}

admin::GridFont fromQFont(const QFont& qt, admin::GridColor color)
{
    admin::GridFont font;
    font.name = qt.family();
    font.size = qt.pointSize() > 0 ? qt.pointSize() : 8;
    font.color = color;
    font.bold = qt.bold();
    font.italic = qt.italic();
    font.underline = qt.underline();
    font.strikeOut = qt.strikeOut();
    return font;
}

void applyGridLook(QTableView& view, QLabel& groupPanel, QLabel& searchText, const admin::GridLayout& layout)
{
    const admin::GridColors& c = layout.colors;
    const admin::GridOptions& o = layout.options;
    const QPalette base = view.style()->standardPalette();
    QPalette palette = view.palette();
    palette.setColor(QPalette::Base, toQColor(c.Color, base));
    palette.setColor(QPalette::Text, toQColor(c.Font.color, base));
    palette.setColor(QPalette::Highlight, toQColor(c.HighlightColor, base));
    palette.setColor(QPalette::HighlightedText, toQColor(c.HighlightTextColor, base));
    view.setPalette(palette);
    view.setFont(toQFont(c.Font));
    view.setShowGrid(o.ShowGrid);
    view.setGridStyle(Qt::SolidLine);
    view.setStyleSheet(QStringLiteral("QTableView { gridline-color: %1; }").arg(toQColor(c.GridLineColor, base).name()));
    QHeaderView* header = view.horizontalHeader();
    header->setFont(toQFont(c.HeaderFont));
    header->setStyleSheet(QStringLiteral("QHeaderView::section { background-color: %1; color: %2; }")
                              .arg(toQColor(c.Header, base).name(), toQColor(c.HeaderFont.color, base).name()));
    view.verticalHeader()->setVisible(o.ShowIndicator);
    view.verticalHeader()->setDefaultSectionSize(QFontMetrics(view.font()).height() + 4 + 2 * o.RowSeparatorLineWidth);
    switch (o.Look) {
    case admin::LookAndFeel::Standard: view.setFrameShape(QFrame::Panel); view.setFrameShadow(QFrame::Sunken); break;
    case admin::LookAndFeel::Flat: view.setFrameShape(QFrame::StyledPanel); break;
    case admin::LookAndFeel::UltraFlat: view.setFrameShape(QFrame::NoFrame); break;
    }
    QPalette groupPalette = groupPanel.palette();
    groupPalette.setColor(QPalette::Window, toQColor(c.GroupPanel, base));
    groupPalette.setColor(QPalette::WindowText, toQColor(c.ArrowsColor, base));
    groupPanel.setPalette(groupPalette);
    QPalette searchPalette = searchText.palette();
    searchPalette.setColor(QPalette::Window, toQColor(c.AutoSearchColor, base));
    searchPalette.setColor(QPalette::WindowText, toQColor(c.AutoSearchTextColor, base));
    searchText.setPalette(searchPalette);
}

} // namespace varnel::master
