#include "master/ui/TPropertysDlg.h"

#include "ui_TPropertysDlg.h"

#include <QFileDialog>

namespace varnel::master {

TPropertysDlg::TPropertysDlg(TMainObject& main, QWidget* parent)
    : QDialog(parent), ui(new Ui::TPropertysDlg), settings(main)
{
    ui->setupUi(this);
    buttonGroups = {{
        {ui->F1Caption, ui->F1Hint, ui->F1Box, ui->F1Add},
        {ui->F2Caption, ui->F2Hint, ui->F2Box, ui->F2Add},
        {ui->F3Caption, ui->F3Hint, ui->F3Box, ui->F3Add},
        {ui->F4Caption, ui->F4Hint, ui->F4Box, ui->F4Add},
    }};
    for (const ButtonGroup& group : buttonGroups) {
        for (int item = 0; item < QuickButtonSettings::ItemCount; ++item) {
            auto* entry = new QListWidgetItem(QuickButtonSettings::captionOfItem(item), group.box);
            entry->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
            entry->setCheckState(Qt::Unchecked);
        }
    }
    connect(ui->TrackBar2, &QSlider::valueChanged, this,
        [this](int seconds) { ui->Label34->setText(TPropertysLogic::RefreshRateLabel(seconds)); });
    connect(ui->DataBaseDirButton, &QPushButton::clicked, this, &TPropertysDlg::chooseDatabaseFolder);
    connect(ui->DataDirButton, &QPushButton::clicked, this, &TPropertysDlg::chooseDataFolder);
    connect(ui->SaveButton, &QPushButton::clicked, this, [this] { settings.SaveAndTell(collect()); });
    connect(ui->CloseButton, &QPushButton::clicked, this, [this] {
        if (save())
            accept();
    });
    connect(ui->RunActionButton, &QPushButton::clicked, this, [this] {
        settings.RunVncAction(TPropertysLogic::VncAction(ui->ComboBox2->currentIndex()), ui->SpinEdit1->value());
    });
    showForm(settings.Load());
    // At a first start the database folder is what is missing.
    ui->DataBaseDir->setFocus();
}

TPropertysDlg::~TPropertysDlg() = default;

void TPropertysDlg::showForm(const PropertysForm& form)
{
    ui->DataBaseDir->setText(form.DataBaseDir);
    ui->DataDir->setText(form.DataDir);
    ui->ComboBox1->setCurrentIndex(form.serverTypeItem);
    ui->Edit2->setText(form.port);
    ui->CheckBox1->setChecked(form.DelByTeacher);
    ui->CheckBox2->setChecked(form.DelByStudent);
    ui->CheckBox3->setChecked(form.ResetOnClose);
    ui->CheckBox4->setChecked(form.RestoreOnStart);
    ui->TrackBar1->setValue(form.Compress);
    ui->TrackBar2->setValue(form.ImageRep);
    ui->Label34->setText(TPropertysLogic::RefreshRateLabel(ui->TrackBar2->value()));

    for (std::size_t i = 0; i < buttonGroups.size(); ++i) {
        const ButtonGroup& group = buttonGroups[i];
        const QuickButton& button = form.buttons[i];
        group.caption->setText(button.Caption);
        group.hint->setText(button.Hint);
        group.add->setChecked(button.Add);
        const QuickButtonSettings::ItemChecks checks = QuickButtonSettings::ShowButtonFlags(button.Restrict);
        for (int item = 0; item < QuickButtonSettings::ItemCount; ++item)
            group.box->item(item)->setCheckState(checks[std::size_t(item)] ? Qt::Checked : Qt::Unchecked);
    }
    ui->ComboBox2->setCurrentIndex(TPropertysLogic::NoAction);

    const VncViewerSettings& vnc = form.vnc;
    codecInFile = vnc.coedc;
    ui->codecCombo->setCurrentIndex(TPropertysLogic::codecItemOf(vnc.coedc));
    ui->ComboBox3->setCurrentIndex(vnc.colordepth);
    const std::pair<QCheckBox*, bool> checks[] = {{ui->sharedCheck, vnc.Shared}, {ui->zlibCheck, vnc.Compession},
        {ui->keysCheck, vnc.Keys}, {ui->mouseCheck, vnc.Mouse}, {ui->localClipCheck, vnc.Local},
        {ui->serverClipCheck, vnc.Server}, {ui->bellCheck, vnc.Bell}, {ui->progressiveCheck, vnc.Drawing},
        {ui->framesCheck, vnc.Frames}};
    for (const auto& [box, on] : checks)
        box->setChecked(on);
    ui->scrollSpin->setValue(vnc.ScrollDelay);
    ui->frameSpin->setValue(vnc.FramesDelay);
    ui->Edit9->setText(vnc.PASSWORD);
    ui->SpinEdit1->setValue(vnc.Port);
}

PropertysForm TPropertysDlg::collect() const
{
    PropertysForm form;
    form.DataBaseDir = ui->DataBaseDir->text();
    form.DataDir = ui->DataDir->text();
    form.serverTypeItem = ui->ComboBox1->currentIndex();
    form.port = ui->Edit2->text();
    form.DelByTeacher = ui->CheckBox1->isChecked();
    form.DelByStudent = ui->CheckBox2->isChecked();
    form.ResetOnClose = ui->CheckBox3->isChecked();
    form.RestoreOnStart = ui->CheckBox4->isChecked();
    form.Compress = ui->TrackBar1->value();
    form.ImageRep = ui->TrackBar2->value();

    for (std::size_t i = 0; i < buttonGroups.size(); ++i) {
        const ButtonGroup& group = buttonGroups[i];
        QuickButton& button = form.buttons[i];
        button.Caption = group.caption->text();
        button.Hint = group.hint->text();
        button.Add = group.add->isChecked();
        QuickButtonSettings::ItemChecks checks{};
        for (int item = 0; item < QuickButtonSettings::ItemCount; ++item)
            checks[std::size_t(item)] = group.box->item(item)->checkState() == Qt::Checked;
        button.Restrict = QuickButtonSettings::ButtonFlagsText(checks);
    }

    VncViewerSettings& vnc = form.vnc;
    vnc.coedc = TPropertysLogic::codecToStore(codecInFile, ui->codecCombo->currentIndex());
    vnc.colordepth = ui->ComboBox3->currentIndex();
    const std::pair<QCheckBox*, bool*> checks[] = {{ui->sharedCheck, &vnc.Shared}, {ui->zlibCheck, &vnc.Compession},
        {ui->keysCheck, &vnc.Keys}, {ui->mouseCheck, &vnc.Mouse}, {ui->localClipCheck, &vnc.Local},
        {ui->serverClipCheck, &vnc.Server}, {ui->bellCheck, &vnc.Bell}, {ui->progressiveCheck, &vnc.Drawing},
        {ui->framesCheck, &vnc.Frames}};
    for (const auto& [box, value] : checks)
        *value = box->isChecked();
    vnc.ScrollDelay = ui->scrollSpin->value();
    vnc.FramesDelay = ui->frameSpin->value();
    vnc.PASSWORD = ui->Edit9->text();
    vnc.Port = ui->SpinEdit1->value();
    return form;
}

bool TPropertysDlg::save()
{
    return settings.Save(collect());
}

QString TPropertysDlg::BrowseFolder(const QString& title)
{
    return QFileDialog::getExistingDirectory(this, title, QString(), QFileDialog::ShowDirsOnly);
}

void TPropertysDlg::chooseDatabaseFolder()
{
    const QString folder = BrowseFolder(TPropertysLogic::DatabaseFolderTitle);
    if (folder.isEmpty())
        return;
    ui->DataBaseDir->setText(TPropertysLogic::DatabaseFolderOf(folder));
    ui->DataDir->setText(TPropertysLogic::DataFolderOf(folder));
}

void TPropertysDlg::chooseDataFolder()
{
    const QString folder = BrowseFolder(TPropertysLogic::DataFolderTitle);
    if (!folder.isEmpty())
        ui->DataDir->setText(TPropertysLogic::DataFolderOf(folder));
}

} // namespace varnel::master
