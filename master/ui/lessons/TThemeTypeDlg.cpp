#include "master/ui/lessons/TThemeTypeDlg.h"

#include "ui_TThemeTypeDlg.h"

namespace varnel::master {

TThemeTypeDlg::TThemeTypeDlg(TMainObject& main, const OpenHelpTopic& help, QWidget* parent)
    : QDialog(parent), ui(new Ui::TThemeTypeDlg), dialogLogic(main)
{
    ui->setupUi(this);
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowModality(Qt::ApplicationModal);
    connect(ui->Edit1, &QLineEdit::textEdited, this, [this](const QString& text) { dialogLogic.setName(text); });
    connect(ui->CloseButton, &QPushButton::clicked, this, &TThemeTypeDlg::reject);
    connect(ui->NewButton, &QPushButton::clicked, this, [this] {
        dialogLogic.New();
        showState();
    });
    connect(ui->SaveButton, &QPushButton::clicked, this, [this] {
        dialogLogic.Save();
        showState();
    });
    bindHelpButton(*ui->HelpButton, QStringLiteral("benutzerverwaltung"), help);
}

TThemeTypeDlg::~TThemeTypeDlg() = default;

void TThemeTypeDlg::EditSubjectArea(int mode, const QString& ident)
{
    dialogLogic.open(mode, ident);
    showState();
    open();
}

void TThemeTypeDlg::reject()
{
    // "Schließen", Escape and the window's close button alike.
    if (dialogLogic.Close())
        done(QDialog::Accepted);
    else
        showState();
}

void TThemeTypeDlg::showState()
{
    ui->Label3->setText(dialogLogic.header());
    if (ui->Edit1->text() != dialogLogic.name())
        ui->Edit1->setText(dialogLogic.name());
    ui->Edit1->setFocus();
}

} // namespace varnel::master
