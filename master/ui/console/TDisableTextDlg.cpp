#include "master/ui/console/TDisableTextDlg.h"

#include "master/core/TMainObject.h"
#include "ui_TDisableTextDlg.h"

namespace varnel::master {

TDisableTextDlg::TDisableTextDlg(TMainObject& mainObject, QWidget* parent)
    : QDialog(parent), ui(new Ui::TDisableTextDlg), main(mainObject)
{
    ui->setupUi(this);
    ui->HelpButton->setEnabled(false);
    connect(ui->ActivateButton, &QPushButton::clicked, this, [this] { storeAndClose(Accepted); });
    connect(ui->CloseButton, &QPushButton::clicked, this, [this] { storeAndClose(Rejected); });
    connect(ui->HelpButton, &QPushButton::clicked, this, [this] {
        if (help)
            help(QStringLiteral("benutzerverwaltung"));
    });
}

TDisableTextDlg::~TDisableTextDlg() = default;

void TDisableTextDlg::setHelpOpener(OpenHelpTopic opener)
{
    help = std::move(opener);
    ui->HelpButton->setEnabled(bool(help));
}

void TDisableTextDlg::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    ui->Edit1->setText(main.Disabletext);
    ui->Edit1->setFocus();
}

void TDisableTextDlg::storeAndClose(int result)
{
    main.Disabletext = ui->Edit1->text();
    // The text is in force for this run either way.
    main.SaveSettingsOrTell();
    done(result);
}

} // namespace varnel::master
