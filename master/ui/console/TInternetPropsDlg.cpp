#include "master/ui/console/TInternetPropsDlg.h"

#include "master/core/TMainObject.h"
#include "ui_TInternetPropsDlg.h"

namespace varnel::master {

TInternetPropsDlg::TInternetPropsDlg(TMainObject& mainObject, QWidget* parent)
    : QDialog(parent), ui(new Ui::TInternetPropsDlg), main(mainObject), browser(mainObject)
{
    ui->setupUi(this);
    options = {ui->CheckBox1, ui->CheckBox2, ui->CheckBox3, ui->CheckBox4, ui->CheckBox5, ui->CheckBox6,
        ui->CheckBox7, ui->CheckBox8};
    ui->HelpButton->setEnabled(false);
    connect(ui->ActivateButton, &QPushButton::clicked, this, &TInternetPropsDlg::activate);
    connect(ui->CloseButton, &QPushButton::clicked, this, [this] {
        main.SaveSettingsOrTell();
        reject();
    });
    connect(ui->AllowAllButton, &QPushButton::clicked, this, [this] { setAllOptions(true); });
    connect(ui->ForbidAllButton, &QPushButton::clicked, this, [this] { setAllOptions(false); });
    connect(ui->ClearListButton, &QPushButton::clicked, this, [this] {
        if (!browser.ClearAddresses())
            return;
        showAddresses();
        ui->URLBox->setEditText(QString());
    });
    connect(ui->DeleteEntryButton, &QPushButton::clicked, this, [this] {
        const QString next = browser.DeleteAddress(ui->URLBox->currentText());
        showAddresses();
        ui->URLBox->setEditText(next);
    });
    connect(ui->HelpButton, &QPushButton::clicked, this, [this] {
        if (help)
            help(QStringLiteral("benutzerverwaltung"));
    });
}

TInternetPropsDlg::~TInternetPropsDlg() = default;

void TInternetPropsDlg::setHelpOpener(OpenHelpTopic opener)
{
    help = std::move(opener);
    ui->HelpButton->setEnabled(bool(help));
}

void TInternetPropsDlg::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    browser.LoadAddresses();
    showAddresses();
}

void TInternetPropsDlg::showAddresses()
{
    const QString typed = ui->URLBox->currentText();
    ui->URLBox->clear();
    ui->URLBox->addItems(browser.addresses());
    ui->URLBox->setEditText(typed);
}

void TInternetPropsDlg::setAllOptions(bool on)
{
    // Positions 1 to 7; "Adresse (URL) übergeben" and "Nur für markierte Clients" stay.
    for (int i = 0; i < 7; ++i)
        options[std::size_t(i)]->setChecked(on);
}

void TInternetPropsDlg::activate()
{
    TInternetPropsLogic::Options chosen{};
    for (std::size_t i = 0; i < options.size(); ++i)
        chosen[i] = options[i]->isChecked();
    if (!browser.Activate(ui->URLBox->currentText(), chosen, ui->MarkedOnlyCheck->isChecked()))
        return;
    showAddresses();
    accept();
}

} // namespace varnel::master
