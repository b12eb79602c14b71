#include "master/ui/screens/TRunningAppsDlg.h"

#include "master/ui/OpenerWindow.h"

#include "platform/ui/TreeListWidget.h"

#include "ui_TRunningAppsDlg.h"

namespace varnel::master {

TRunningAppsDlg::TRunningAppsDlg(TMainObject& main, QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::TRunningAppsDlg>()), runningApps(main)
{
    ui->setupUi(this);
    setWindowModality(Qt::WindowModal);
    overOpener = new ReusedWindowParent(*this);
    ui->Tree->header()->resizeSection(0, 220);
    connect(&runningApps, &TRunningAppsLogic::opened, this, &TRunningAppsDlg::appear);
    connect(&runningApps, &TRunningAppsLogic::rowsChanged, this, &TRunningAppsDlg::showRows);
    connect(ui->RefreshButton, &QPushButton::clicked, &runningApps, &TRunningAppsLogic::FetchRunningApps);
    connect(ui->CheckBox1, &QCheckBox::toggled, &runningApps, &TRunningAppsLogic::setShowAll);
    connect(ui->KillButton, &QPushButton::clicked, this, &TRunningAppsDlg::killFocused);
    connect(ui->Tree, &QTreeWidget::itemDoubleClicked, this, &TRunningAppsDlg::killFocused);
    connect(ui->CloseButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(ui->HelpButton, &QPushButton::clicked, this, [this] {
        if (helpOpener)
            helpOpener(TRunningAppsLogic::HelpTopic);
    });
    ui->HelpButton->setEnabled(false);
}

TRunningAppsDlg::~TRunningAppsDlg() = default;

void TRunningAppsDlg::setHelpOpener(OpenHelpTopic opener)
{
    helpOpener = std::move(opener);
    ui->HelpButton->setEnabled(bool(helpOpener));
}

void TRunningAppsDlg::appear()
{
    ui->Label3->setText(runningApps.address());
    ui->Label4->setText(runningApps.title());
    ui->CheckBox1->setChecked(runningApps.showAll());
    overOpener->placeOverFrontWindow();
    open();
    raise();
    activateWindow();
}

void TRunningAppsDlg::showRows()
{
    const QList<QIcon> icons = iconsOfIconFiles(runningApps.programTree().icons);
    ui->Tree->clear();
    for (const auto& row : runningApps.rows()) {
        auto* item = new QTreeWidgetItem(ui->Tree, {row.name, row.path});
        if (row.image >= 0 && row.image < icons.size())
            item->setIcon(0, icons[row.image]);
    }
    if (ui->Tree->topLevelItemCount() > 0)
        ui->Tree->setCurrentItem(ui->Tree->topLevelItem(0));
}

void TRunningAppsDlg::killFocused()
{
    runningApps.Kill(ui->Tree->indexOfTopLevelItem(ui->Tree->currentItem()));
}

} // namespace varnel::master
