#include "master/ui/admin/TZEMADODBGrid.h"

#include "master/core/admin/GridPrinter.h"
#include "master/ui/admin/GridLook.h"
#include "master/ui/admin/TZEMADOPropertyDlg.h"
#include "master/ui/admin/TZEMADOSaveValuesDlg.h"

#include <QApplication>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMetaMethod>
#include <QMouseEvent>
#include <QStyle>
#include <QTableView>
#include <QVBoxLayout>
#include <QAbstractNativeEventFilter>

#include <xcb/xcb.h>

namespace varnel::master {

namespace {

using Item = TZEMADODBGrid::PopUpItem;

struct PopUpDefault {
    const char* name; // object name of the menu item
    const char* caption;
};
// Captions and names of the nine commands; their image indexes are 0 to 8.
constexpr PopUpDefault PopUpDefaults[] = {{"PopUpNew", "Neuanlage"}, {"PopUpEdit", "Ändern"},
    {"PopUpDelete", "Löschen"}, {"PopUpGetBack", "Übernehmen"}, {"PopUpCancel", "Abbruch"},
    {"PopUpPropertys", "Eigenschaften ändern"}, {"PopUpDefault", "Standardeigenschaften setzen"},
    {"PopUpSaveAs", "Inhalt speichern unter..."}, {"PopUpPrint", "Inhalt drucken..."}};

// X's default keymap turns Ctrl+Alt+F5 into a switch to terminal 5, a key symbol Qt drops; the
// key itself is still F5: evdev's key 63, X key code 71.
constexpr quint8 F5KeyCode = 71;

} // namespace

// Sees the X key presses before Qt translates them, for Ctrl+Alt+F5.
class TZEMADODBGrid::TerminalSwitchFilter : public QAbstractNativeEventFilter {
public:
    explicit TerminalSwitchFilter(TZEMADODBGrid& grid) : grid(grid) {}
    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override
    {
        if (eventType != "xcb_generic_event_t")
            return false;
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        if ((event->response_type & 0x7F) != XCB_KEY_PRESS)
            return false;
        const auto* key = static_cast<const xcb_key_press_event_t*>(message);
        const uint16_t held = key->state & (XCB_MOD_MASK_SHIFT | XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1 | XCB_MOD_MASK_4);
        if (key->detail != F5KeyCode || held != (XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1) || !grid.table->hasFocus())
            return false;
        QMetaObject::invokeMethod(&grid, &TZEMADODBGrid::editPersonalDefault, Qt::QueuedConnection);
        return true;
    }

private:
    TZEMADODBGrid& grid;
};

namespace {

QList<QIcon> standardImages(const QStyle* style)
{
    const QStyle::StandardPixmap pixmaps[] = {QStyle::SP_FileIcon, QStyle::SP_FileDialogDetailedView,
        QStyle::SP_TrashIcon, QStyle::SP_DialogApplyButton, QStyle::SP_DialogCancelButton,
        QStyle::SP_FileDialogContentsView, QStyle::SP_DialogResetButton, QStyle::SP_DialogSaveButton,
        QStyle::SP_FileDialogListView};
    QList<QIcon> icons;
    for (const auto pixmap : pixmaps)
        icons << style->standardIcon(pixmap);
    return icons;
}

} // namespace

void TZEMADODBGrid::TOptionsPopUp::setVisible(PopUpItem item, bool visible)
{
    grid.actions[std::size_t(item)]->setVisible(visible);
}

void TZEMADODBGrid::TOptionsPopUp::setImgIdx(PopUpItem item, int index)
{
    grid.imageIndexes[std::size_t(item)] = index;
    grid.actions[std::size_t(item)]->setIcon(index >= 0 && index < grid.images.size() ? grid.images.at(index) : QIcon());
}

void TZEMADODBGrid::TOptionsPopUp::setCaption(PopUpItem item, const QString& caption)
{
    grid.actions[std::size_t(item)]->setText(caption);
}

bool TZEMADODBGrid::TOptionsPopUp::visible(PopUpItem item) const
{
    return grid.actions[std::size_t(item)]->isVisible();
}

int TZEMADODBGrid::TOptionsPopUp::imgIdx(PopUpItem item) const
{
    return grid.imageIndexes[std::size_t(item)];
}

QString TZEMADODBGrid::TOptionsPopUp::caption(PopUpItem item) const
{
    return grid.actions[std::size_t(item)]->text();
}

TZEMADODBGrid::TZEMADODBGrid(UserPrompt& userPrompt, ProgramStarter& programStarter, QWidget* parent)
    : QWidget(parent), prompt(userPrompt), starter(programStarter), popUpOptions(*this)
{
    setObjectName(QStringLiteral("DBGrid"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    groupPanel = new QLabel(this);
    groupPanel->setObjectName(QStringLiteral("GroupPanel"));
    groupPanel->setAutoFillBackground(true);
    groupPanel->setMargin(6);
    layout->addWidget(groupPanel);

    filterBar = new QWidget(this);
    filterBar->setObjectName(QStringLiteral("FilterBar"));
    auto* filterLayout = new QHBoxLayout(filterBar);
    filterLayout->setContentsMargins(2, 2, 2, 2);
    filterLayout->addWidget(new QLabel(QStringLiteral("Filter:"), filterBar));
    filterColumn = new QComboBox(filterBar);
    filterColumn->setObjectName(QStringLiteral("FilterColumn"));
    filterText = new QLineEdit(filterBar);
    filterText->setObjectName(QStringLiteral("FilterText"));
    filterLayout->addWidget(filterColumn);
    filterLayout->addWidget(filterText, 1);
    layout->addWidget(filterBar);
    connect(filterText, &QLineEdit::textChanged, this, [this](const QString& text) {
        gridLogic.model().setColumnFilter(filterColumn->currentIndex(), text);
        showFooter();
    });
    connect(filterColumn, &QComboBox::currentIndexChanged, this, [this] { filterText->clear(); });

    table = new QTableView(this);
    table->setObjectName(QStringLiteral("GridView"));
    table->setModel(&gridLogic.model());
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers); // the grid never writes a row
    table->setContextMenuPolicy(Qt::CustomContextMenu);
    table->setWordWrap(false);
    QHeaderView* header = table->horizontalHeader();
    header->setSectionsMovable(true);
    header->setSectionsClickable(true);
    header->setHighlightSections(false);
    header->setContextMenuPolicy(Qt::CustomContextMenu);
    header->viewport()->installEventFilter(this);
    table->installEventFilter(this);
    layout->addWidget(table, 1);

    searchLabel = new QLabel(this);
    searchLabel->setObjectName(QStringLiteral("SearchText"));
    searchLabel->setAutoFillBackground(true);
    searchLabel->hide();
    layout->addWidget(searchLabel);
    footer = new QLabel(this);
    footer->setObjectName(QStringLiteral("SummaryFooter"));
    footer->setMargin(3);
    layout->addWidget(footer);

    connect(header, &QHeaderView::sectionMoved, this, [this] {
        if (!applying)
            headerDirty = true;
    });
    connect(header, &QHeaderView::sectionResized, this, [this](int column, int, int width) {
        if (applying)
            return;
        gridLogic.resizeColumn(column, width);
        headerDirty = true;
    });
    connect(header, &QHeaderView::sectionClicked, this, &TZEMADODBGrid::sortClicked);
    connect(header, &QHeaderView::customContextMenuRequested, this, [this](const QPoint& at) {
        groupColumnForMenu = table->horizontalHeader()->logicalIndexAt(at);
        if (groupColumnForMenu < 0)
            return;
        QMenu groupMenu;
        const auto& columns = gridLogic.layout().columns;
        const bool grouped = columns[std::size_t(groupColumnForMenu)].GroupIndex >= 0;
        QAction* act = groupMenu.addAction(grouped ? QStringLiteral("Gruppierung aufheben") : QStringLiteral("Nach dieser Spalte gruppieren"));
        if (groupMenu.exec(table->horizontalHeader()->mapToGlobal(at)) == act) {
            gridLogic.groupByColumn(groupColumnForMenu, !grouped);
            writeLayoutReporting();
        }
    });
    connect(table, &QTableView::customContextMenuRequested, this, &TZEMADODBGrid::showMenu);
    connect(table, &QTableView::doubleClicked, this, [this](const QModelIndex& index) {
        if (!gridLogic.model().isGroupHeader(index.row()))
            emit rowDoubleClicked(index.row());
    });
    connect(&gridLogic, &admin::TZEMADODBGridLogic::layoutApplied, this, &TZEMADODBGrid::applyLayout);
    connect(&gridLogic.model(), &QAbstractItemModel::modelReset, this, [this] {
        refreshGroupPanel();
        showFooter();
    });

    menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("GridMenu"));
    images = standardImages(style());
    for (int i = 0; i < PopUpCommandCount; ++i) {
        if (i == int(Item::GetBack) || i == int(Item::Propertys) || i == int(Item::SaveAs))
            menu->addSeparator();
        QAction* action = menu->addAction(QString::fromUtf8(PopUpDefaults[i].caption));
        action->setObjectName(QString::fromLatin1(PopUpDefaults[i].name));
        actions[std::size_t(i)] = action;
        imageIndexes[std::size_t(i)] = i;
        action->setIcon(images.value(i));
        connect(action, &QAction::triggered, this, [this, i] { runPopUp(Item(i)); });
    }
    applyLayout();
    if (QGuiApplication::platformName() == QLatin1String("xcb")) {
        terminalSwitch = std::make_unique<TerminalSwitchFilter>(*this);
        qApp->installNativeEventFilter(terminalSwitch.get());
    }
}

TZEMADODBGrid::~TZEMADODBGrid()
{
    if (terminalSwitch)
        qApp->removeNativeEventFilter(terminalSwitch.get());
}

void TZEMADODBGrid::setImages(const QList<QIcon>& icons)
{
    images = icons;
    for (int i = 0; i < PopUpCommandCount; ++i)
        popUpOptions.setImgIdx(Item(i), imageIndexes[std::size_t(i)]);
}

void TZEMADODBGrid::bind(const QString& identName, const QString& keyField, admin::GridRows rows, const QVariant& currentKey)
{
    search.clear();
    showSearch();
    gridLogic.bind(identName, keyField, std::move(rows));
    applyLayout();
    int row = gridLogic.model().rowOfKey(keyField, currentKey);
    if (row < 0) {
        const auto dataRows = gridLogic.model().dataRows();
        row = dataRows.empty() ? -1 : dataRows.front();
    }
    setCurrentRow(row);
}

int TZEMADODBGrid::currentRow() const
{
    const QModelIndex index = table->currentIndex();
    return index.isValid() && !gridLogic.model().isGroupHeader(index.row()) ? index.row() : -1;
}

QVariant TZEMADODBGrid::currentValue(const QString& field) const
{
    return gridLogic.model().fieldValue(currentRow(), field);
}

void TZEMADODBGrid::setCurrentRow(int row)
{
    if (row >= 0 && row < gridLogic.model().rowCount()) {
        int column = table->currentIndex().isValid() ? table->currentIndex().column() : 0;
        while (column < gridLogic.model().columnCount() - 1 && table->isColumnHidden(column))
            ++column;
        table->setCurrentIndex(gridLogic.model().index(row, column));
        table->scrollTo(table->currentIndex());
    }
    emit currentRowChanged(currentRow());
}

void TZEMADODBGrid::applyLayout()
{
    applying = true;
    const admin::GridLayout& layout = gridLogic.layout();
    QHeaderView* header = table->horizontalHeader();
    // The model holds the columns in the layout's order: the header shows them so.
    for (int visual = 0; visual < header->count(); ++visual) {
        const int at = header->visualIndex(visual);
        if (at != visual)
            header->moveSection(at, visual);
    }
    for (int c = 0; c < int(layout.columns.size()) && c < header->count(); ++c) {
        const admin::GridColumn& column = layout.columns[std::size_t(c)];
        table->setColumnHidden(c, !column.Visible);
        if (column.Width > 0)
            header->resizeSection(c, column.Width);
    }
    showSortIndicator();
    applyGridLook(*table, *groupPanel, *searchLabel, layout);
    filterBar->setVisible(layout.options.FilterActive);
    {
        const QSignalBlocker blocker(filterColumn);
        filterColumn->clear();
        for (const admin::GridColumn& column : layout.columns)
            filterColumn->addItem(column.Caption);
    }
    filterText->clear();
    refreshGroupPanel();
    showFooter();
    applying = false;
}

void TZEMADODBGrid::showSortIndicator()
{
    QHeaderView* header = table->horizontalHeader();
    const auto& columns = gridLogic.layout().columns;
    for (int c = 0; c < int(columns.size()); ++c) {
        if (columns[std::size_t(c)].Sorted != admin::SortState::None) {
            header->setSortIndicator(c, columns[std::size_t(c)].Sorted == admin::SortState::Up ? Qt::AscendingOrder : Qt::DescendingOrder);
            header->setSortIndicatorShown(true);
            return;
        }
    }
    header->setSortIndicatorShown(false);
}

void TZEMADODBGrid::refreshGroupPanel()
{
    const admin::GridLayout& layout = gridLogic.layout();
    groupPanel->setVisible(layout.options.ShowGroupPanel);
    std::vector<const admin::GridColumn*> grouped;
    for (const admin::GridColumn& column : layout.columns)
        if (column.GroupIndex >= 0)
            grouped.push_back(&column);
    std::sort(grouped.begin(), grouped.end(), [](auto* a, auto* b) { return a->GroupIndex < b->GroupIndex; });
    QStringList captions;
    for (const auto* column : grouped)
        captions << column->Caption;
    groupPanel->setText(captions.isEmpty() ? QStringLiteral("Spaltenkopf mit der rechten Maustaste gruppieren")
                                           : captions.join(QStringLiteral(" > ")));
}

void TZEMADODBGrid::showFooter()
{
    const admin::GridLayout& layout = gridLogic.layout();
    footer->setVisible(layout.options.ShowSummaryFooter);
    QString format = QStringLiteral("Anzahl : #,##");
    for (const admin::GridColumn& column : layout.columns)
        if (!column.SummaryFooterField.isEmpty()) {
            format = column.SummaryFooterFormat;
            break;
        }
    const int count = int(gridLogic.model().dataRows().size());
    format.replace(QStringLiteral("#,##"), QLocale(QLocale::German).toString(count));
    footer->setText(format);
}

void TZEMADODBGrid::writeLayoutReporting()
{
    try {
        gridLogic.WriteLayout();
        emit layoutWritten();
    } catch (const std::exception& error) {
        prompt.error(QString::fromUtf8(error.what()));
    }
}

void TZEMADODBGrid::headerReleased()
{
    if (!headerDirty)
        return;
    headerDirty = false;
    QHeaderView* header = table->horizontalHeader();
    std::vector<int> order;
    for (int visual = 0; visual < header->count(); ++visual)
        order.push_back(header->logicalIndex(visual));
    const int row = currentRow();
    const QVariant key = gridLogic.model().keyOf(row, gridLogic.KeyField);
    bool moved = false;
    for (int i = 0; i < int(order.size()); ++i)
        moved |= order[std::size_t(i)] != i;
    if (moved)
        gridLogic.moveColumns(order); // applies the new order to the model and the header
    writeLayoutReporting();
    if (moved)
        setCurrentRow(gridLogic.model().rowOfKey(gridLogic.KeyField, key));
}

void TZEMADODBGrid::sortClicked(int column)
{
    if (applying)
        return;
    const QVariant key = gridLogic.model().keyOf(currentRow(), gridLogic.KeyField);
    gridLogic.sortByColumn(column, QApplication::keyboardModifiers() & Qt::ControlModifier);
    headerDirty = false;
    showSortIndicator();
    writeLayoutReporting();
    setCurrentRow(gridLogic.model().rowOfKey(gridLogic.KeyField, key));
}

bool TZEMADODBGrid::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == table->horizontalHeader()->viewport() && event->type() == QEvent::MouseButtonRelease) {
        // After the header's own handling has moved or sized the section.
        QMetaObject::invokeMethod(this, &TZEMADODBGrid::headerReleased, Qt::QueuedConnection);
    } else if (watched == table && event->type() == QEvent::KeyPress) {
        return handleKey(static_cast<QKeyEvent*>(event));
    }
    return QWidget::eventFilter(watched, event);
}

bool TZEMADODBGrid::handleKey(QKeyEvent* event)
{
    const Qt::KeyboardModifiers mods = event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier | Qt::MetaModifier);
    if (event->key() == Qt::Key_F5 && mods == (Qt::ControlModifier | Qt::AltModifier)) {
        editPersonalDefault();
        return true;
    }
    const int column = table->currentIndex().isValid() ? table->currentIndex().column() : 0;
    if (event->key() == Qt::Key_Backspace && !search.isEmpty()) {
        search.chop(1);
    } else if (event->key() == Qt::Key_Escape && !search.isEmpty()) {
        search.clear();
    } else if (!event->text().isEmpty() && event->text().at(0).isPrint() && !(mods & (Qt::ControlModifier | Qt::AltModifier))) {
        const QString wanted = search + event->text();
        const int from = search.isEmpty() ? std::max(currentRow(), 0) : std::max(currentRow(), 0);
        const int row = gridLogic.model().findIncremental(column, wanted, from);
        if (row >= 0) {
            search = wanted;
            table->setCurrentIndex(gridLogic.model().index(row, column));
            emit currentRowChanged(row);
        }
    } else {
        if (!search.isEmpty()) {
            search.clear();
            showSearch();
        }
        return false; // navigation and the rest: the view's own
    }
    showSearch();
    return true;
}

void TZEMADODBGrid::showSearch()
{
    searchLabel->setText(search);
    searchLabel->setVisible(!search.isEmpty());
}

void TZEMADODBGrid::showMenu(const QPoint& at)
{
    const QModelIndex index = table->indexAt(at);
    if (index.isValid())
        table->setCurrentIndex(index);
    menu->popup(table->viewport()->mapToGlobal(at));
}

bool TZEMADODBGrid::signalConnected(PopUpItem item) const
{
    static const QMetaMethod signalsOf[] = {QMetaMethod::fromSignal(&TZEMADODBGrid::PopUpNewClick),
        QMetaMethod::fromSignal(&TZEMADODBGrid::PopUpEditClick), QMetaMethod::fromSignal(&TZEMADODBGrid::PopUpDeleteClick),
        QMetaMethod::fromSignal(&TZEMADODBGrid::PopUpGetBackClick), QMetaMethod::fromSignal(&TZEMADODBGrid::PopUpCancelClick),
        QMetaMethod::fromSignal(&TZEMADODBGrid::PopUpPropertyClick),
        QMetaMethod::fromSignal(&TZEMADODBGrid::PopUpDefaultClick),
        QMetaMethod::fromSignal(&TZEMADODBGrid::PopUpSaveAsClick), QMetaMethod::fromSignal(&TZEMADODBGrid::PopUpPrintClick)};
    return isSignalConnected(signalsOf[int(item)]);
}

void TZEMADODBGrid::runPopUp(PopUpItem item)
{
    if (signalConnected(item)) {
        switch (item) {
        case Item::New: emit PopUpNewClick(); return;
        case Item::Edit: emit PopUpEditClick(); return;
        case Item::Delete: emit PopUpDeleteClick(); return;
        case Item::GetBack: emit PopUpGetBackClick(); return;
        case Item::Cancel: emit PopUpCancelClick(); return;
        case Item::Propertys: emit PopUpPropertyClick(); return;
        case Item::Default: emit PopUpDefaultClick(); return;
        case Item::SaveAs: emit PopUpSaveAsClick(); return;
        case Item::Print: emit PopUpPrintClick(); return;
        }
    }
    switch (item) {
    case Item::Propertys: editProperties(); return;
    case Item::Default: applyDefault(); return;
    case Item::SaveAs: saveAs(); return;
    case Item::Print: print(); return;
    default: return; // without a handler these do nothing
    }
}

void TZEMADODBGrid::openPropertyDialog(std::function<void()> afterClose)
{
    auto* dialog = new TZEMADOPropertyDlg(gridLogic, prompt, this);
    dialog->setTitleLine(gridLogic.propertyTitle());
    connect(dialog, &QDialog::finished, this, [this, afterClose] {
        try {
            afterClose();
            emit layoutWritten();
        } catch (const std::exception& error) {
            prompt.error(QString::fromUtf8(error.what()));
        }
    });
    dialog->open();
}

void TZEMADODBGrid::editProperties()
{
    openPropertyDialog([this] {
        gridLogic.WriteLayout();
        gridLogic.ReadLayout(true);
    });
}

void TZEMADODBGrid::editPersonalDefault()
{
    try {
        gridLogic.beginPersonalDefault();
    } catch (const std::exception& error) {
        gridLogic.OptionsDataEx.setStoredUserName(gridLogic.OptionsDataEx.Username());
        prompt.error(QString::fromUtf8(error.what()));
        return;
    }
    openPropertyDialog([this] { gridLogic.endPersonalDefault(); });
}

void TZEMADODBGrid::applyDefault()
{
    try {
        gridLogic.ApplyDefault();
        emit layoutWritten();
    } catch (const std::exception& error) {
        prompt.error(QString::fromUtf8(error.what()));
    }
}

void TZEMADODBGrid::saveAs()
{
    auto* dialog = new TZEMADOSaveValuesDlg(gridLogic.model(), prompt, this);
    dialog->open();
}

void TZEMADODBGrid::print()
{
    admin::GridPrinter(starter, prompt).Print(gridLogic.model(), gridLogic.OptionsDataEx.DataPath());
}

} // namespace varnel::master
