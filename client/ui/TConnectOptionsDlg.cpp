#include "client/ui/TConnectOptionsDlg.h"

#include "client/ui/TInstallOptionsDlg.h"
#include "ui_TConnectOptionsDlg.h"

#include "common/RegistrationLimits.h"

#include <QMessageBox>
#include <QSignalBlocker>
#include <QSysInfo>

namespace varnel::client {

namespace {

void setText(QLineEdit* edit, const QString& text)
{
    if (edit->text() != text)
        edit->setText(text);
}

} // namespace

TConnectOptionsDlg::TConnectOptionsDlg(Parts parts, ConnectOptionsTimings timings, QWidget* parent)
    : QDialog(parent)
    , ui(new Ui::TConnectOptionsDlg)
    , installOptions_(parts.installOptions)
    , logic_({parts.settings, parts.documents, parts.power, *this}, timings)
{
    ui->setupUi(this);
    // No longer than the console takes.
    ui->ClientEdit->setMaxLength(MaxPcNameLength);
    if (QLineEdit* roomEdit = ui->RoomBox->lineEdit())
        roomEdit->setMaxLength(MaxRoomNameLength);
    setWindowModality(Qt::ApplicationModal);
    // Above the agent's information window, which stays on top of the desktop: the person
    // registering the PC must see and answer this dialog.
    setWindowFlag(Qt::WindowStaysOnTopHint);
    for (QLineEdit* edit : {ui->ServerEdit, ui->PortEdit, ui->ClientEdit})
        connect(edit, &QLineEdit::textEdited, this, [this] {
            takeEdits();
            logic_.editsChanged();
        });
    connect(ui->ProxyPortEdit, &QLineEdit::textEdited, this, &TConnectOptionsDlg::takeEdits);
    connect(ui->ProxyCheck, &QCheckBox::toggled, this, [this] {
        takeEdits();
        showLogic();
    });
    connect(ui->RoomBox, &QComboBox::editTextChanged, this, [this](const QString& room) { logic_.roomChosen(room); });
    connect(ui->ComputerNameButton, &QToolButton::clicked, this,
            [this] { logic_.ComputerNameClick(QSysInfo::machineHostName()); });
    connect(ui->ConnectButton, &QPushButton::clicked, this, [this] {
        takeEdits();
        logic_.ConnectClick();
    });
    connect(ui->RegisterButton, &QPushButton::clicked, this, [this] {
        takeEdits();
        logic_.RegisterClick();
    });
    connect(ui->CloseButton, &QPushButton::clicked, this, &QDialog::reject);
    setHelpOpener({});
    connect(&logic_, &TConnectOptionsLogic::changed, this, &TConnectOptionsDlg::showLogic);
    connect(&logic_, &TConnectOptionsLogic::focusProxyPort, this, [this] { ui->ProxyPortEdit->setFocus(); });
    connect(&logic_, &TConnectOptionsLogic::finished, this, [this](bool ok) { ok ? accept() : reject(); });
    connect(this, &QDialog::finished, this, [this] {
        logic_.FormClose();
        if (std::function<void()> done = std::exchange(done_, {}))
            done();
    });
}

TConnectOptionsDlg::~TConnectOptionsDlg() = default;

void TConnectOptionsDlg::setHelpOpener(OpenHelpTopic opener)
{
    bindHelpButton(*ui->HelpButton, QStringLiteral("verbindungseinstellungen"), std::move(opener));
}

void TConnectOptionsDlg::ask(std::function<void()> done)
{
    done_ = std::move(done);
    logic_.FormActivate();
    open();
}

void TConnectOptionsDlg::takeEdits()
{
    TConnectOptionsLogic::Boxes& boxes = logic_.boxes;
    boxes.server = ui->ServerEdit->text();
    boxes.port = ui->PortEdit->text();
    boxes.clientName = ui->ClientEdit->text();
    boxes.room = ui->RoomBox->currentText();
    boxes.proxy = ui->ProxyCheck->isChecked();
    boxes.proxyPort = ui->ProxyPortEdit->text();
}

void TConnectOptionsDlg::showLogic()
{
    const TConnectOptionsLogic::Boxes& boxes = logic_.boxes;
    const QSignalBlocker blockRooms(ui->RoomBox);
    const QSignalBlocker blockProxy(ui->ProxyCheck);
    setText(ui->ServerEdit, boxes.server);
    setText(ui->PortEdit, boxes.port);
    setText(ui->ClientEdit, boxes.clientName);
    setText(ui->ProxyPortEdit, boxes.proxyPort);
    ui->ProxyCheck->setChecked(boxes.proxy);
    ui->ProxyPortEdit->setEnabled(boxes.proxy);
    QStringList shown;
    for (int i = 0; i < ui->RoomBox->count(); ++i)
        shown << ui->RoomBox->itemText(i);
    if (shown != logic_.rooms) {
        ui->RoomBox->clear();
        ui->RoomBox->addItems(logic_.rooms);
    }
    if (ui->RoomBox->currentText() != boxes.room)
        ui->RoomBox->setEditText(boxes.room);
    const TConnectOptionsLogic::Enabled& enabled = logic_.enabled();
    ui->ConnectButton->setEnabled(enabled.connect);
    ui->RegisterButton->setEnabled(enabled.registerButton);
    ui->ProgrammeButton->setEnabled(enabled.programme);
    ui->RoomBox->setEnabled(enabled.room);
}

void TConnectOptionsDlg::information(const QString& text, std::function<void()> then)
{
    showMessage(QMessageBox::Information, text, std::move(then));
}

void TConnectOptionsDlg::error(const QString& text, std::function<void()> then)
{
    showMessage(QMessageBox::Critical, text, std::move(then));
}

void TConnectOptionsDlg::showInstallOptions(std::function<void(const QStringList& failedSteps)> done)
{
    installOptions_.ask(std::move(done));
}

void TConnectOptionsDlg::showMessage(int icon, const QString& text, std::function<void()> then)
{
    message_ = new QMessageBox(static_cast<QMessageBox::Icon>(icon), windowTitle(), QString(text).replace('\r', '\n'),
                               QMessageBox::Ok, this);
    message_->setTextFormat(Qt::PlainText); // texts from the master are never markup
    message_->setAttribute(Qt::WA_DeleteOnClose);
    connect(message_, &QDialog::finished, this, [this, box = message_, then = std::move(then)] {
        if (message_ == box)
            message_ = nullptr;
        if (then)
            then();
    });
    message_->open();
}

} // namespace varnel::client
