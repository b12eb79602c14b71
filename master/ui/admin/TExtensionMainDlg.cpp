#include "master/ui/admin/TExtensionMainDlg.h"

#include "ui_TExtensionMainDlg.h"

namespace varnel::master {

using Extra = admin::ExtrasOpeners::Extra;

TExtensionMainDlg::TExtensionMainDlg(admin::ExtrasOpeners& extras, QWidget* parent)
    : QWidget(parent), ui(new Ui::TExtensionMainDlg), openers(extras)
{
    ui->setupUi(this);
    for (int i = 0; i < admin::ExtrasOpeners::Count; ++i)
        connect(button(Extra(i)), &QPushButton::clicked, this, [this, i] { openers.open(Extra(i)); });
    connect(&openers, &admin::ExtrasOpeners::openersChanged, this, &TExtensionMainDlg::offerButtons);
    connect(&openers, &admin::ExtrasOpeners::waitingChanged, this, &TExtensionMainDlg::offerButtons);
    offerButtons();
}

TExtensionMainDlg::~TExtensionMainDlg() = default;

QPushButton* TExtensionMainDlg::button(Extra which) const
{
    QPushButton* const buttons[] = {ui->LessonsButton, ui->RoomsButton, ui->ClassesButton, ui->SeatPlansButton};
    return buttons[int(which)];
}

void TExtensionMainDlg::offerButtons()
{
    for (int i = 0; i < admin::ExtrasOpeners::Count; ++i)
        button(Extra(i))->setEnabled(openers.has(Extra(i)) && !openers.isWaiting());
}

} // namespace varnel::master
