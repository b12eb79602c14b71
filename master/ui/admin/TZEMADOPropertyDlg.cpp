#include "master/ui/admin/TZEMADOPropertyDlg.h"

#include "master/ui/admin/GridLook.h"
#include "ui_TZEMADOPropertyDlg.h"

#include <QColorDialog>
#include <QPainter>
#include <QPixmap>
#include <QComboBox>
#include <QFontDialog>
#include <QPushButton>

namespace varnel::master {

namespace {

using Member = admin::GridColor admin::GridColors::*;
constexpr Member ColorMembers[] = {&admin::GridColors::GroupPanel, &admin::GridColors::Header,
    &admin::GridColors::AutoSearchColor, &admin::GridColors::AutoSearchTextColor, &admin::GridColors::HighlightColor,
    &admin::GridColors::HighlightTextColor, &admin::GridColors::Color, &admin::GridColors::GridLineColor,
    &admin::GridColors::ArrowsColor};

bool isCurrency(int choice)
{
    return choice >= 0 && admin::kindChoices()[std::size_t(choice)].kind == admin::GridColumnKind::Currency;
}

} // namespace

TZEMADOPropertyDlg::TZEMADOPropertyDlg(admin::TZEMADODBGridLogic& gridLogic, UserPrompt& userPrompt, QWidget* parent)
    : QDialog(parent), ui(new Ui::TZEMADOPropertyDlg), grid(gridLogic), prompt(userPrompt)
{
    ui->setupUi(this);
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowModality(Qt::ApplicationModal);
    QPushButton* colorButtons[] = {ui->GroupPanelColor, ui->HeaderColor, ui->AutoSearchColor, ui->AutoSearchTextColor,
        ui->HighlightColor, ui->HighlightTextColor, ui->GridColor, ui->GridLineColor, ui->ArrowsColor};
    for (int i = 0; i < 9; ++i)
        connect(colorButtons[i], &QPushButton::clicked, this, [this, i] { chooseColor(i); });
    connect(ui->HeaderFont, &QPushButton::clicked, this, [this] { chooseFont(true); });
    connect(ui->GridFont, &QPushButton::clicked, this, [this] { chooseFont(false); });
    for (QCheckBox* box : {ui->ShowGrid, ui->ShowGroupPanel, ui->FilterActive, ui->ShowIndicator})
        connect(box, &QCheckBox::toggled, this, &TZEMADOPropertyDlg::optionsChanged);
    connect(ui->ShowSummaryFooter, &QCheckBox::toggled, this, [this](bool on) {
        if (!loading)
            grid.setShowSummaryFooter(on);
    });
    connect(ui->RowSeparatorLineWidth, &QSpinBox::valueChanged, this, &TZEMADOPropertyDlg::optionsChanged);
    connect(ui->LookAndFeel, &QComboBox::currentIndexChanged, this, &TZEMADOPropertyDlg::optionsChanged);
    connect(ui->Tree, &QTreeWidget::itemChanged, this, &TZEMADOPropertyDlg::cellChanged);
    // Only the caption, and the format of a currency column, are edited in place.
    ui->Tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    connect(ui->Tree, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item, int column) {
        auto* kinds = qobject_cast<QComboBox*>(ui->Tree->itemWidget(item, FieldMaskColumn));
        if (column == FieldCaptionColumn || (column == FieldFormatColumn && kinds && isCurrency(kinds->currentIndex())))
            ui->Tree->editItem(item, column);
    });
    connect(ui->Buttons, &QDialogButtonBox::rejected, this, &QDialog::accept); // the close button closes with OK
    ui->Pages->setCurrentWidget(ui->Farben);
    loadPages();
}

TZEMADOPropertyDlg::~TZEMADOPropertyDlg() = default;

void TZEMADOPropertyDlg::setTitleLine(const QString& text)
{
    ui->CureentSign->setText(text);
}

void TZEMADOPropertyDlg::loadPages()
{
    loading = true;
    showColors();
    const admin::GridOptions& o = grid.layout().options;
    ui->ShowGrid->setChecked(o.ShowGrid);
    ui->ShowGroupPanel->setChecked(o.ShowGroupPanel);
    ui->FilterActive->setChecked(o.FilterActive);
    ui->ShowSummaryFooter->setChecked(o.ShowSummaryFooter);
    ui->ShowIndicator->setChecked(o.ShowIndicator);
    ui->RowSeparatorLineWidth->setValue(o.RowSeparatorLineWidth);
    ui->LookAndFeel->setCurrentIndex(int(o.Look));
    loadColumns();
    loading = false;
}

void TZEMADOPropertyDlg::showColors()
{
    const admin::GridColors& c = grid.layout().colors;
    QPushButton* colorButtons[] = {ui->GroupPanelColor, ui->HeaderColor, ui->AutoSearchColor, ui->AutoSearchTextColor,
        ui->HighlightColor, ui->HighlightTextColor, ui->GridColor, ui->GridLineColor, ui->ArrowsColor};
    // Each field shows its colour as a swatch on the button: every style paints an icon, while a
    // flat button's background colour is left out by some.
    for (int i = 0; i < 9; ++i) {
        const QColor colour = toQColor(c.*ColorMembers[i], palette());
        const QSize swatch(60, 12);
        QPixmap picture(swatch);
        picture.fill(colour);
        QPainter frame(&picture);
        frame.setPen(palette().color(QPalette::WindowText));
        frame.drawRect(picture.rect().adjusted(0, 0, -1, -1));
        frame.end();
        colorButtons[i]->setIconSize(swatch);
        colorButtons[i]->setIcon(QIcon(picture));
        colorButtons[i]->setToolTip(colour.name());
    }
    for (auto [button, font] : {std::pair{ui->HeaderFont, c.HeaderFont}, std::pair{ui->GridFont, c.Font}}) {
        button->setFont(toQFont(font));
        button->setText(QStringLiteral("%1, %2").arg(font.name).arg(font.size));
    }
}

void TZEMADOPropertyDlg::loadColumns()
{
    ui->Tree->clear();
    const IniFile file = admin::GridLayoutFile::load(grid.OptionsDataEx.userLayoutFile());
    for (const auto& stored : admin::GridLayoutFile::storedColumns(file, grid.OptionsDataEx.IdentName)) {
        auto* item = new QTreeWidgetItem(ui->Tree);
        item->setFlags(item->flags() | Qt::ItemIsEditable | Qt::ItemIsUserCheckable);
        item->setText(FieldNameColumn, stored.FieldName);
        item->setText(FieldCaptionColumn, stored.Caption);
        item->setCheckState(FieldVisibleColumn, stored.Visible ? Qt::Checked : Qt::Unchecked);
        const int choice = admin::kindChoiceOf(stored.FieldType, stored.Mask);
        if (isCurrency(choice))
            item->setText(FieldFormatColumn, stored.Mask);
        auto* kinds = new QComboBox(ui->Tree);
        for (const auto& k : admin::kindChoices())
            kinds->addItem(k.name);
        kinds->setCurrentIndex(choice);
        ui->Tree->setItemWidget(item, FieldMaskColumn, kinds);
        connect(kinds, &QComboBox::currentIndexChanged, this, [this, item](int chosen) { kindChosen(item, chosen); });
    }
    ui->Tree->resizeColumnToContents(FieldNameColumn);
}

void TZEMADOPropertyDlg::chooseColor(int which)
{
    admin::GridColors colors = grid.layout().colors;
    const QColor chosen = QColorDialog::getColor(toQColor(colors.*ColorMembers[which], palette()), this);
    if (!chosen.isValid())
        return;
    colors.*ColorMembers[which] = fromQColor(chosen);
    grid.setColors(colors);
    showColors();
}

void TZEMADOPropertyDlg::chooseFont(bool header)
{
    admin::GridColors colors = grid.layout().colors;
    admin::GridFont& font = header ? colors.HeaderFont : colors.Font;
    bool ok = false;
    const QFont chosen = QFontDialog::getFont(&ok, toQFont(font), this);
    if (!ok)
        return;
    font = fromQFont(chosen, font.color);
    grid.setColors(colors);
    showColors();
}

void TZEMADOPropertyDlg::optionsChanged()
{
    if (loading)
        return;
    admin::GridOptions o = grid.layout().options;
    o.ShowGrid = ui->ShowGrid->isChecked();
    o.ShowGroupPanel = ui->ShowGroupPanel->isChecked();
    o.FilterActive = ui->FilterActive->isChecked();
    o.ShowIndicator = ui->ShowIndicator->isChecked();
    o.RowSeparatorLineWidth = ui->RowSeparatorLineWidth->value();
    o.Look = admin::LookAndFeel(std::clamp(ui->LookAndFeel->currentIndex(), 0, 2));
    grid.setOptions(o);
}

void TZEMADOPropertyDlg::guarded(const std::function<void()>& step)
{
    try {
        step();
    } catch (const std::exception& error) {
        prompt.error(QString::fromUtf8(error.what()));
    }
}

void TZEMADOPropertyDlg::cellChanged(QTreeWidgetItem* item, int column)
{
    if (loading)
        return;
    const QString field = item->text(FieldNameColumn);
    guarded([&] {
        switch (column) {
        case FieldCaptionColumn:
            grid.setColumnCaption(field, item->text(FieldCaptionColumn));
            grid.storeColumnKey(field, "Caption", item->text(FieldCaptionColumn));
            break;
        case FieldVisibleColumn: {
            const bool visible = item->checkState(FieldVisibleColumn) == Qt::Checked;
            grid.setColumnVisible(field, visible);
            grid.storeColumnKey(field, "Visible", visible ? QStringLiteral("1") : QStringLiteral("0"));
            break;
        }
        case FieldFormatColumn: {
            auto* kinds = qobject_cast<QComboBox*>(ui->Tree->itemWidget(item, FieldMaskColumn));
            if (kinds && isCurrency(kinds->currentIndex())) {
                grid.setColumnMask(field, item->text(FieldFormatColumn));
                grid.storeColumnKey(field, "Mask", item->text(FieldFormatColumn));
            }
            break;
        }
        default: break;
        }
    });
}

void TZEMADOPropertyDlg::kindChosen(QTreeWidgetItem* item, int choice)
{
    if (loading || choice < 0)
        return;
    const admin::KindChoice& kind = admin::kindChoices()[std::size_t(choice)];
    loading = true;
    item->setText(FieldFormatColumn, kind.mask);
    loading = false;
    guarded([&] {
        grid.setColumnKind(item->text(FieldNameColumn), item->text(FieldCaptionColumn), kind.kind, kind.mask);
    });
}

} // namespace varnel::master
