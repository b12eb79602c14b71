#include "master/ui/admin/TRouleDlg.h"

#include "master/core/TMainObject.h"
#include "master/ui/admin/TGroupUsersDlg.h"
#include "master/ui/admin/TZEMADODBGrid.h"
#include "platform/ui/PlainText.h"
#include "ui_TRouleDlg.h"

#include <QAction>
#include <QPixmap>
#include <QStyle>

namespace varnel::master {

using Item = TZEMADODBGrid::PopUpItem;

TRouleDlg::TRouleDlg(TMainObject& mainObject, ProgramStarter& starter, QWidget* parent)
    : QDialog(parent), ui(new Ui::TRouleDlg), main(mainObject)
{
    ui->setupUi(this);
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowModality(Qt::ApplicationModal);
    DBGrid = new TZEMADODBGrid(main.Prompt(), starter, this);
    DBGrid->setObjectName(QStringLiteral("DBGrid"));
    ui->GridPlace->addWidget(DBGrid);
    dialogLogic = std::make_unique<admin::TRouleDlgLogic>(main, DBGrid->logic());
    buildSwitches();
    buildPopUp();

    connect(ui->Edit1, &QLineEdit::textEdited, this, [this](const QString& text) { dialogLogic->setName(text); });
    connect(ui->RoomBox, &QComboBox::activated, this, [this](int index) { dialogLogic->setRoom(index); });
    connect(ui->CheckBox1, &QCheckBox::clicked, this, [this](bool on) {
        dialogLogic->setVisibleToOthers(on);
        showFields();
    });
    connect(ui->CheckBox2, &QCheckBox::clicked, this, [this](bool on) { dialogLogic->setOthersMayChange(on); });

    connect(ui->CloseButton, &QPushButton::clicked, this, [this] {
        if (dialogLogic->Close())
            done(QDialog::Accepted);
        else
            focusName();
    });
    connect(ui->NewButton, &QPushButton::clicked, this, [this] {
        dialogLogic->New();
        showFields();
        focusName();
    });
    connect(ui->SaveButton, &QPushButton::clicked, this, [this] {
        dialogLogic->Save();
        showFields();
        focusName();
    });
    connect(ui->HelpButton, &QPushButton::clicked, this, [this] {
        if (helpOpener)
            helpOpener(admin::TRouleDlgLogic::HelpTopic);
    });
    ui->HelpButton->setEnabled(false);

    connect(ui->AddProgramButton, &QPushButton::clicked, this, [this] {
        dialogLogic->AddPrograms();
        showFields();
    });
    connect(ui->RemoveProgramButton, &QPushButton::clicked, this,
        [this] { dialogLogic->RemoveProgram(ui->ListView1->currentRow()); });
    connect(ui->AddClientButton, &QPushButton::clicked, this, [this] {
        dialogLogic->AddClients();
        showFields();
    });
    connect(ui->RemoveClientButton, &QPushButton::clicked, this,
        [this] { dialogLogic->RemoveClient(DBGrid->currentRow()); });

    connect(dialogLogic.get(), &admin::TRouleDlgLogic::programsChanged, this, &TRouleDlg::showPrograms);
    connect(dialogLogic.get(), &admin::TRouleDlgLogic::clientDialogRequested, this, &TRouleDlg::openClientDialog);
    // The program choice opens elsewhere (ChoosePrograms); when it closes, only the list is read again.
    connect(&main, &TMainObject::programChoiceClosed, this, [this](const QString& profileIdent) {
        if (profileIdent == dialogLogic->profileIdent())
            dialogLogic->LoadPrograms();
    });
}

TRouleDlg::~TRouleDlg() = default;

void TRouleDlg::buildSwitches()
{
    const int perColumn = 7;
    for (int i = 0; i < admin::TRouleDlgLogic::SwitchCount; ++i) {
        const auto& info = admin::TRouleDlgLogic::Switches[std::size_t(i)];
        auto* box = new QCheckBox(QString::fromUtf8(info.caption), ui->SwitchBox);
        box->setObjectName(QString::fromLatin1(info.checkBox));
        ui->SwitchGrid->addWidget(box, i % perColumn, i / perColumn);
        connect(box, &QCheckBox::clicked, this, [this, i](bool on) { dialogLogic->setSwitch(i, on); });
        switchBoxes.push_back(box);
    }
}

void TRouleDlg::buildPopUp()
{
    // The window's own 24 x 24 image list: New 0, Delete 2, Propertys 3, SaveAs 4, Print 5.
    const QStyle::StandardPixmap pixmaps[] = {QStyle::SP_FileIcon, QStyle::SP_FileDialogDetailedView,
        QStyle::SP_TrashIcon, QStyle::SP_FileDialogContentsView, QStyle::SP_DialogSaveButton,
        QStyle::SP_FileDialogListView};
    QList<QIcon> images;
    for (QStyle::StandardPixmap pixmap : pixmaps)
        images << QIcon(style()->standardIcon(pixmap).pixmap(24, 24));
    DBGrid->setImages(images);
    const std::pair<Item, int> shown[] = {
        {Item::New, 0}, {Item::Delete, 2}, {Item::Propertys, 3}, {Item::SaveAs, 4}, {Item::Print, 5}};
    for (const auto& [item, image] : shown)
        DBGrid->OptionsPopUp().setImgIdx(item, image);
    for (Item hidden : {Item::Edit, Item::GetBack, Item::Cancel, Item::Default})
        DBGrid->OptionsPopUp().setVisible(hidden, false);
}

void TRouleDlg::setHelpOpener(std::function<void(const QString&)> opener)
{
    helpOpener = std::move(opener);
    ui->HelpButton->setEnabled(bool(helpOpener));
}

void TRouleDlg::OpenRouleDialog(int mode, const QString& profileIdent)
{
    dialogLogic->open(mode, profileIdent);

    ui->RoomBox->clear();
    for (const auto& room : dialogLogic->rooms())
        ui->RoomBox->addItem(room.room, room.ident);

    showFields();
    showPrograms();
    open();
    focusName();
}

void TRouleDlg::reject()
{
    done(QDialog::Rejected);
}

void TRouleDlg::showFields()
{

    const admin::TRouleDlgLogic& logic = *dialogLogic;
    ui->StatusLabel->setText(logic.status());
    if (ui->Edit1->text() != logic.name())
        ui->Edit1->setText(logic.name());
    ui->RoomBox->setCurrentIndex(logic.roomIndex());
    ui->CheckBox1->setChecked(logic.visibleToOthers());
    ui->CheckBox2->setChecked(logic.othersMayChange());
    ui->CheckBox2->setEnabled(logic.visibleToOthers());
    for (int i = 0; i < admin::TRouleDlgLogic::SwitchCount; ++i)
        switchBoxes[std::size_t(i)]->setChecked(logic.switchOn(i));
    ui->EditPanel->setEnabled(logic.areaEnabled());

}

void TRouleDlg::showPrograms()
{
    ui->ListView1->clear();
    for (const auto& program : dialogLogic->programs()) {
        QPixmap icon;
        icon.loadFromData(program.icon); // a program whose icon cannot be read is listed without one
        auto* item = new QListWidgetItem(QIcon(icon), program.caption, ui->ListView1);
        item->setData(Qt::UserRole, program.ident);
        // Which signed-in PCs could not offer it: a second line under the name, and its tooltip.
        const QString hint = dialogLogic->missingHint(program);
        if (!hint.isEmpty()) {
            item->setText(program.caption + QLatin1Char('\n') + hint);
            item->setToolTip(plainToolTip(hint));
            item->setForeground(Qt::darkRed);
        }
    }
}

void TRouleDlg::focusName()
{
    if (ui->Edit1->isEnabled() && ui->Edit1->isVisible())
        ui->Edit1->setFocus();
}

void TRouleDlg::openClientDialog(const QString& profileIdent)
{
    auto* dialog = new TGroupUsersDlg(main, this);
    dialog->setHelpOpener(helpOpener);
    connect(dialog, &QDialog::finished, this, [this] { dialogLogic->LoadClients(); });
    dialog->OpenGroupUsersDialog(profileIdent);
}

} // namespace varnel::master
