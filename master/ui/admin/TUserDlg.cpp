#include "master/ui/admin/TUserDlg.h"

#include "ui_TUserDlg.h"

namespace varnel::master {

TUserDlg::TUserDlg(TMainObject& main, QWidget* parent) : QDialog(parent), ui(new Ui::TUserDlg), dialogLogic(main)
{
    ui->setupUi(this);
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowModality(Qt::ApplicationModal);
    connect(ui->Edit1, &QLineEdit::textEdited, this, [this](const QString& text) {
        dialogLogic.setLoginName(text);
        showState(false);
    });
    connect(ui->Edit2, &QLineEdit::textEdited, this, [this](const QString& text) {
        dialogLogic.setPassword(text);
        showState(false);
    });
    connect(ui->Edit3, &QLineEdit::textEdited, this, [this](const QString& text) { dialogLogic.setFullName(text); });
    connect(ui->CloseButton, &QPushButton::clicked, this, &TUserDlg::reject);
    connect(ui->NewButton, &QPushButton::clicked, this, [this] { apply(dialogLogic.New()); });
    connect(ui->SaveButton, &QPushButton::clicked, this, [this] { apply(dialogLogic.Save()); });
    connect(ui->HelpButton, &QPushButton::clicked, this, [this] {
        if (helpOpener)
            helpOpener(QStringLiteral("benutzerverwaltung"));
    });
    ui->HelpButton->setEnabled(false);
}

TUserDlg::~TUserDlg() = default;

void TUserDlg::setHelpOpener(std::function<void(const QString&)> opener)
{
    helpOpener = std::move(opener);
    ui->HelpButton->setEnabled(bool(helpOpener));
}

void TUserDlg::OpenUserDialog(int mode, const QString& ident)
{
    dialogLogic.open(mode, ident);
    showState(true);
    open();
}

void TUserDlg::reject()
{
    // "Schließen", Escape and the window's close button alike: changes are offered for saving first.
    if (dialogLogic.Close())
        done(dialogLogic.saved() || savedBefore ? QDialog::Accepted : QDialog::Rejected);
    else
        showState(true);
}

void TUserDlg::apply(bool)
{
    savedBefore = savedBefore || dialogLogic.saved();
    showState(true);
}

void TUserDlg::showState(bool moveFocus)
{
    ui->HeaderLabel->setText(dialogLogic.header());
    // Only what the logic changed (upper case, a new account emptied) is written back, so the
    // cursor stays where the teacher types.
    const std::pair<QLineEdit*, QString> fields[] = {{ui->Edit1, dialogLogic.loginName()},
        {ui->Edit2, dialogLogic.password()}, {ui->Edit3, dialogLogic.fullName()}};
    for (const auto& [edit, text] : fields) {
        if (edit->text() != text) {
            const int cursor = edit->cursorPosition();
            edit->setText(text);
            edit->setCursorPosition(std::min(cursor, int(text.size())));
        }
    }
    if (!moveFocus)
        return;
    using Field = admin::TUserDlgLogic::Field;
    switch (dialogLogic.focus()) {
    case Field::Password: ui->Edit2->setFocus(); break;
    case Field::FullName: ui->Edit3->setFocus(); break;
    default: ui->Edit1->setFocus(); break;
    }
}

} // namespace varnel::master
