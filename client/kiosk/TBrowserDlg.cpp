#include "client/kiosk/TBrowserDlg.h"

#include "client/kiosk/KioskPage.h"
#include "ui_TBrowserDlg.h"

#include <QCloseEvent>
#include <QLineEdit>
#include <QScreen>
#include <QStyle>
#include <QWebEngineProfile>
#include <QWebEngineView>

namespace varnel::client {

namespace {

QString toQString(const std::string& text)
{
    return QString::fromStdString(text);
}

} // namespace

TBrowserDlg::TBrowserDlg(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowStaysOnTopHint)
    , ui_(std::make_unique<Ui::TBrowserDlg>())
    // Nothing of the pupil's surfing is kept on disk: the profile lives in memory only.
    , profile_(new QWebEngineProfile(this))
{
    ui_->setupUi(this);
    ui_->StopButton->setIcon(style()->standardIcon(QStyle::SP_BrowserStop));
    ui_->NeuLadenButton->setIcon(style()->standardIcon(QStyle::SP_BrowserReload));
    ui_->ZurueckButton->setIcon(style()->standardIcon(QStyle::SP_ArrowBack));
    ui_->WeiterButton->setIcon(style()->standardIcon(QStyle::SP_ArrowForward));
    ui_->MinimierenButton->setIcon(style()->standardIcon(QStyle::SP_TitleBarMinButton));
    ui_->VerkleinernButton->setIcon(style()->standardIcon(QStyle::SP_TitleBarNormalButton));
    ui_->MaximierenButton->setIcon(style()->standardIcon(QStyle::SP_TitleBarMaxButton));

    KioskPage::Rules rules;
    rules.beforeNavigate = [this](const QUrl& url, bool byWindow) { return beforeNavigate(url, byWindow); };
    rules.newWindow = [this] { return logic_.newWindow(); };
    page_ = new KioskPage(profile_, std::move(rules), this);
    view_ = new QWebEngineView(ui_->BrowserArea);
    view_->setPage(page_);
    ui_->browserLayout->addWidget(view_);

    connect(page_, &KioskPage::popupRequested, this, [this](const QUrl& url) { page_->load(url); });
    connect(page_, &QWebEnginePage::loadStarted, this, [this] {
        ui_->ProgressBar->setValue(0);
        ui_->ProgressBar->show();
    });
    connect(page_, &QWebEnginePage::loadProgress, this, [this](int percent) {
        ui_->ProgressBar->setMaximum(100);
        ui_->ProgressBar->setValue(percent);
    });
    connect(page_, &QWebEnginePage::loadFinished, this, [this] {
        ui_->ProgressBar->hide();
        logic_.downloadComplete();
    });
    connect(page_, &QWebEnginePage::linkHovered, ui_->StatusLine, &QLabel::setText);

    connect(ui_->BeendenButton, &QToolButton::clicked, this, &QWidget::hide);
    connect(ui_->ZurueckButton, &QToolButton::clicked, this, &TBrowserDlg::ZurueckClick);
    connect(ui_->WeiterButton, &QToolButton::clicked, this, &TBrowserDlg::WeiterClick);
    connect(ui_->StopButton, &QToolButton::clicked, page_, [this] { page_->triggerAction(QWebEnginePage::Stop); });
    connect(ui_->NeuLadenButton, &QToolButton::clicked, this, &TBrowserDlg::NeuLadenClick);
    connect(ui_->MinimierenButton, &QToolButton::clicked, this, &QWidget::showMinimized);
    connect(ui_->VerkleinernButton, &QToolButton::clicked, this, &QWidget::showNormal);
    connect(ui_->MaximierenButton, &QToolButton::clicked, this, &QWidget::showMaximized);
    connect(ui_->SuchenButton, &QPushButton::clicked, this, &TBrowserDlg::SuchenClick);
    connect(ui_->AddressBox->lineEdit(), &QLineEdit::returnPressed, this, &TBrowserDlg::SuchenClick);
    connect(ui_->AddressBox, &QComboBox::editTextChanged, this,
            [this](const QString& text) { logic_.setAddressText(text.toStdString()); });
    showControls();
}

TBrowserDlg::~TBrowserDlg()
{
    // The page must go before the profile it belongs to.
    delete view_;
    delete page_;
}

void TBrowserDlg::OpenKiosk(const BrowserFlags& flags, const std::string& address)
{
    const std::optional<std::string> start = logic_.OpenKiosk(flags, address);
    showControls();
    showAddressList();
    if (start)
        navigate(*start);
    if (isVisible() && !isMinimized()) {
        raise();
        activateWindow();
        return;
    }
    // Without title-bar buttons some window managers refuse to maximise; the window then takes
    // the screen's work area itself.
    if (const QScreen* where = screen())
        setGeometry(where->availableGeometry());
    showMaximized();
    raise();
    activateWindow();
}

void TBrowserDlg::showControls()
{
    const KioskBrowserLogic::Controls& controls = logic_.controls();
    ui_->TopPanel->setFixedHeight(controls.topPanelHeight);
    ui_->AddressRow->setVisible(controls.topPanelHeight == KioskBrowserLogic::TallTopPanel);
    ui_->BeendenButton->setEnabled(controls.quitEnabled);
    ui_->ZurueckButton->setEnabled(controls.backEnabled);
    ui_->WeiterButton->setEnabled(controls.forwardEnabled);
    ui_->SuchenButton->setEnabled(controls.searchEnabled);
    ui_->AddressBox->setEnabled(controls.addressEnabled);
    ui_->MinimierenButton->setEnabled(controls.windowButtonsEnabled);
    ui_->VerkleinernButton->setEnabled(controls.windowButtonsEnabled);
    ui_->MaximierenButton->setEnabled(controls.windowButtonsEnabled);
}

void TBrowserDlg::showAddressList()
{
    const QSignalBlocker quiet(ui_->AddressBox);
    ui_->AddressBox->clear();
    for (const std::string& address : logic_.addressList())
        ui_->AddressBox->addItem(toQString(address));
    ui_->AddressBox->setEditText(toQString(logic_.addressText()));
}

void TBrowserDlg::navigate(const std::string& address)
{
    page_->load(QUrl::fromUserInput(toQString(address)));
}

bool TBrowserDlg::beforeNavigate(const QUrl& url, bool byWindow)
{
    const bool cancel = logic_.beforeNavigate(url.toString().toStdString(), byWindow);
    showAddressList();
    return cancel;
}

void TBrowserDlg::SuchenClick()
{
    logic_.setAddressText(ui_->AddressBox->currentText().toStdString());
    const std::string address = logic_.search();
    showAddressList();
    navigate(address);
}

void TBrowserDlg::ZurueckClick()
{
    if (const auto address = logic_.back())
        navigate(*address);
}

void TBrowserDlg::WeiterClick()
{
    if (const auto address = logic_.forward())
        navigate(*address);
}

void TBrowserDlg::NeuLadenClick()
{
    navigate(logic_.reload());
}

void TBrowserDlg::closeEvent(QCloseEvent* event)
{
    // The window manager's close (its button, Alt+F4) is "Beenden": allowed only when that is.
    event->ignore();
    if (logic_.controls().quitEnabled)
        hide();
}

void TBrowserDlg::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // Minimising through the window manager needs the window buttons the flags allow.
    if (event->type() == QEvent::WindowStateChange && isMinimized() && !logic_.controls().windowButtonsEnabled)
        QMetaObject::invokeMethod(this, &QWidget::showMaximized, Qt::QueuedConnection);
}

} // namespace varnel::client
