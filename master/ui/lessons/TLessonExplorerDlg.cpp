#include "master/ui/lessons/TLessonExplorerDlg.h"

#include "ui_TLessonExplorerDlg.h"

#include <QListWidgetItem>

namespace varnel::master {

TLessonExplorerDlg::TLessonExplorerDlg(TMainObject& main, QWidget* parent)
    : QDialog(parent), ui(new Ui::TLessonExplorerDlg), explorerLogic(main)
{
    ui->setupUi(this);
    setWindowModality(Qt::ApplicationModal);
    ui->NewButton->hide();
    ui->Tree->setColumnHidden(1, true);
    LessonFlagBoxes::fillRestrictions(*ui->F1Box);
    switches = LessonFlagBoxes::switchBoxes(*this);
    options = LessonFlagBoxes::optionBoxes(*this);

    connect(ui->ExplorDate, &QDateEdit::dateChanged, this, [this](const QDate& date) {
        if (!filling)
            explorerLogic.setDate(date);
    });
    connect(ui->RoomBox, &QComboBox::activated, this, [this](int index) { explorerLogic.setRoom(index); });
    connect(ui->ClassBox, &QComboBox::activated, this, [this](int index) { explorerLogic.setClass(index); });
    connect(ui->TimeEdit, &QSpinBox::valueChanged, this, [this](int minutes) {
        if (!filling)
            explorerLogic.setTime(minutes);
    });
    for (const auto& [box, which] : switches)
        connect(box, &QCheckBox::toggled, this, [this, which = which](bool checked) {
            if (!filling)
                explorerLogic.setBox(which, checked);
        });
    connect(ui->Edit5, &QLineEdit::textEdited, this, [this](const QString& text) { explorerLogic.setUrl(text); });
    connect(ui->F1Box, &QListWidget::itemChanged, this, [this](QListWidgetItem* item) {
        if (!filling)
            explorerLogic.setRestriction(std::size_t(ui->F1Box->row(item)), item->checkState() == Qt::Checked);
    });
    for (std::size_t i = 0; i < options.size(); ++i)
        connect(options[i], &QCheckBox::toggled, this, [this, i](bool checked) {
            if (!filling)
                explorerLogic.setBrowserOption(i, checked);
        });

    connect(ui->ApplyButton, &QPushButton::clicked, this, [this] {
        if (explorerLogic.Apply())
            accept();
    });
    connect(ui->CancelButton, &QPushButton::clicked, this, &QDialog::reject);
}

TLessonExplorerDlg::~TLessonExplorerDlg() = default;

void TLessonExplorerDlg::prepare(int mode, const QString& distributionIdent, const QString& lessonIdent)
{
    explorerLogic.open(mode, distributionIdent, lessonIdent);
    showState();
}

bool TLessonExplorerDlg::EditDistribution(int mode, const QString& distributionIdent, const QString& lessonIdent)
{
    prepare(mode, distributionIdent, lessonIdent);
    return exec() == QDialog::Accepted;
}

void TLessonExplorerDlg::showState()
{
    filling = true;
    ui->HeaderLabel->setText(explorerLogic.header());
    ui->ExplorDate->setDate(explorerLogic.date());
    ui->RoomBox->clear();
    ui->RoomBox->addItems(explorerLogic.rooms());
    ui->RoomBox->setCurrentIndex(explorerLogic.roomIndex());
    ui->ClassBox->clear();
    for (const db::ClassRow& schoolClass : explorerLogic.classes())
        ui->ClassBox->addItem(schoolClass.sign, schoolClass.ident);
    ui->ClassBox->setCurrentIndex(explorerLogic.classIndex());
    ui->TimeEdit->setValue(explorerLogic.time());
    for (const auto& [box, which] : switches)
        box->setChecked(explorerLogic.box(which));
    ui->Label12->setText(explorerLogic.instructionName());
    ui->Label13->setText(explorerLogic.worksheetName());
    ui->Label14->setText(explorerLogic.openProg());
    ui->Label9->setText(explorerLogic.freeTemplate());
    ui->Edit5->setText(explorerLogic.url());
    LessonFlagBoxes::showRestrictions(*ui->F1Box, explorerLogic.restrictions());
    for (std::size_t i = 0; i < options.size(); ++i)
        options[i]->setChecked(explorerLogic.browserOptions()[i]);
    ui->Tree->clear();
    for (const db::LessonProgramRow& program : explorerLogic.programs())
        new QTreeWidgetItem(ui->Tree, {program.sign, program.path});
    filling = false;
    ui->ExplorDate->setFocus();
}

} // namespace varnel::master
