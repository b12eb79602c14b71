#include "master/ui/screens/TSpeedBarDlg.h"

#include "ui_TSpeedBarDlg.h"

#include "master/ui/screens/TZEMPicturePanel.h"

#include <QAbstractItemView>
#include <QFrame>
#include <QAction>
#include <QGuiApplication>
#include <QFontMetrics>
#include <QApplication>
#include <QScreen>
#include <QStandardItemModel>

#include <algorithm>

namespace varnel::master {

TSpeedBarDlg::TSpeedBarDlg(TMainObject& main, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
      ui(std::make_unique<Ui::TSpeedBarDlg>()), bar(main)
{
    ui->setupUi(this);
    setFixedWidth(TSpeedBarLogic::BarWidth);
    captionPicture = gradientPicture(TSpeedBarLogic::PanelWidth, TZEMPicturePanel::CaptionHeight,
        QColor(0x30, 0x50, 0x90), QColor(0x10, 0x20, 0x50));
    emptyPicture = gradientPicture(TSpeedBarLogic::PanelWidth, TSpeedBarLogic::PanelHeight,
        QColor(0xD8, 0xD8, 0xD8), QColor(0xA0, 0xA0, 0xA0));

    // `Box`: the 20 restrictions, each with a check box; a click on an item ticks or unticks it.
    auto* items = new QStandardItemModel(this);
    for (const RestrictionInfo& info : restrictionTable()) {
        if (info.speedBarItem < 0)
            continue;
        auto* item = new QStandardItem(QString::fromUtf8(info.speedBarCaption.data(), qsizetype(info.speedBarCaption.size())));
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
        items->setItem(info.speedBarItem, item);
    }
    ui->Box->setModel(items);
    ui->Box->setCurrentIndex(-1);
    connect(ui->Box->view(), &QAbstractItemView::pressed, this, [this](const QModelIndex& index) {
        bar.setChecked(index.row(), !bar.checks()[std::size_t(index.row())]);
    });
    connect(ui->Box, &QComboBox::currentIndexChanged, this, [this] {
        const QSignalBlocker quiet(ui->Box);
        ui->Box->setCurrentIndex(-1); // the box shows its caption, not one item
    });

    QToolButton* quick[] = {ui->F1Button, ui->F2Button, ui->F3Button, ui->F4Button};
    for (int i = 0; i < QuickButtonSettings::Count; ++i)
        connect(quick[i], &QToolButton::clicked, &bar, [this, i] { bar.QuickButtonClick(i); });
    connect(ui->IndividualButton, &QToolButton::clicked, &bar, &TSpeedBarLogic::ApplyIndividual);
    connect(ui->ClearButton, &QToolButton::clicked, &bar, &TSpeedBarLogic::ClearRestrictions);
    connect(ui->ScreensButton, &QToolButton::clicked, &bar, &TSpeedBarLogic::ToggleScreens);
    connect(ui->NormalViewButton, &QToolButton::clicked, &bar, &TSpeedBarLogic::ReturnToNormalView);
    connect(ui->GroupBox, &QComboBox::activated, &bar, &TSpeedBarLogic::chooseProfile);

    connect(&bar, &TSpeedBarLogic::statusChanged, this, [this] { showStatus(bar.statusText()); });
    connect(&bar, &TSpeedBarLogic::quickButtonsChanged, this, &TSpeedBarDlg::showQuickButtons);
    connect(&bar, &TSpeedBarLogic::profilesChanged, this, &TSpeedBarDlg::showProfiles);
    connect(&bar, &TSpeedBarLogic::checksChanged, this, &TSpeedBarDlg::showChecks);
    connect(&bar, &TSpeedBarLogic::heightChanged, this, &TSpeedBarDlg::placeOnScreen);
    connect(&bar, &TSpeedBarLogic::thumbnailsReset, this, &TSpeedBarDlg::showThumbnails);
    connect(&bar, &TSpeedBarLogic::thumbnailChanged, this, &TSpeedBarDlg::updateThumbnail);
    connect(&bar, &TSpeedBarLogic::raiseRequested, this, [this] {
        if (isVisible())
            raise();
    });
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state != Qt::ApplicationActive && isVisible())
            bar.focusLost();
    });
}

TSpeedBarDlg::~TSpeedBarDlg() = default;

void TSpeedBarDlg::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    bar.shown();
    placeOnScreen();
}

void TSpeedBarDlg::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    bar.hidden();
}

void TSpeedBarDlg::placeOnScreen()
{
    const QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    const QRect area = screen ? screen->geometry() : QRect(0, 0, 1024, 768);
    const int height = bar.isTall() ? area.height() : TSpeedBarLogic::CollapsedHeight;
    setFixedHeight(height);
    setGeometry(area.x() + area.width() - TSpeedBarLogic::BarWidth, area.y(), TSpeedBarLogic::BarWidth, height);
    ui->ScrollBox->setGeometry(0, TSpeedBarLogic::CollapsedHeight, TSpeedBarLogic::BarWidth,
        std::max(0, height - TSpeedBarLogic::CollapsedHeight));
}

namespace {

// The font a step smaller, down to 6 points (8 pixels where the desktop gives its font in
// pixels, as X11 desktops do); false when it is that small already.
bool makeSmaller(QFont& font)
{
    if (font.pointSizeF() > 0) {
        if (font.pointSizeF() <= 6)
            return false;
        font.setPointSizeF(font.pointSizeF() - 0.5);
        return true;
    }
    if (font.pixelSize() <= 8)
        return false;
    font.setPixelSize(font.pixelSize() - 1);
    return true;
}

// Shows the caption on the narrow quick button so that it fits: on one line, else broken at the
// blank (or after the hyphen) that gives the narrowest two lines; a caption that still does not
// fit gets a smaller font.
void showFitted(QToolButton* button, const QString& caption)
{
    button->setFont(QApplication::font(button));
    const auto fits = [button](const QString& text) {
        // The button keeps the size it worked out for a text until the text changes, also across
        // a change of its font.
        button->setText(QString());
        button->setText(text);
        const QSize needed = button->sizeHint();
        return needed.width() <= button->width() && needed.height() <= button->height();
    };
    QString best = caption;
    const QFontMetrics metrics(button->font());
    int bestWidth = metrics.horizontalAdvance(caption);
    for (qsizetype at = 1; at + 1 < caption.size(); ++at) {
        const QChar c = caption.at(at);
        if (c != QLatin1Char(' ') && c != QLatin1Char('-'))
            continue;
        const QString first = c == QLatin1Char('-') ? caption.left(at + 1) : caption.left(at);
        const QString second = caption.mid(at + 1);
        const int width = std::max(metrics.horizontalAdvance(first), metrics.horizontalAdvance(second));
        if (width < bestWidth) {
            best = first + QLatin1Char('\n') + second;
            bestWidth = width;
        }
    }
    if (fits(caption))
        return;
    QFont font = button->font();
    while (!fits(best) && makeSmaller(font))
        button->setFont(font);
}

// Shows the status line whole: a text wider than the bar gets a smaller font (down to 6 points),
// and only what still does not fit is elided; the whole text stays in its tool tip.
void showFittedStatus(QLabel* label, const QString& text)
{
    QFont font = QApplication::font(label);
    while (QFontMetrics(font).horizontalAdvance(text) > label->width() && makeSmaller(font)) {
    }
    label->setFont(font);
    label->setText(QFontMetrics(font).elidedText(text, Qt::ElideRight, label->width()));
    label->setToolTip(text);
}

} // namespace

void TSpeedBarDlg::showStatus(const QString& text)
{
    showFittedStatus(ui->Label1, text);
}

void TSpeedBarDlg::showQuickButtons()
{
    QToolButton* quick[] = {ui->F1Button, ui->F2Button, ui->F3Button, ui->F4Button};
    for (int i = 0; i < QuickButtonSettings::Count; ++i) {
        const QuickButton& button = bar.quickButtons()[std::size_t(i)];
        showFitted(quick[i], button.Caption);
        quick[i]->setToolTip(button.Hint);
    }
    // The bar's own four commands: a word each, their whole sentence in the tool tip.
    for (QToolButton* command : {ui->IndividualButton, ui->ClearButton, ui->ScreensButton, ui->NormalViewButton})
        showFitted(command, command->text().replace(QLatin1Char('\n'), QLatin1Char(' ')));
}

void TSpeedBarDlg::showProfiles()
{
    const QSignalBlocker quiet(ui->GroupBox);
    ui->GroupBox->clear();
    for (const db::ProfileRow& profile : bar.profiles())
        ui->GroupBox->addItem(profile.name, profile.ident);
    ui->GroupBox->setCurrentIndex(bar.currentProfile());
}

void TSpeedBarDlg::showChecks()
{
    auto* items = static_cast<QStandardItemModel*>(ui->Box->model());
    for (int i = 0; i < TSpeedBarLogic::ItemCount; ++i)
        items->item(i)->setCheckState(bar.checks()[std::size_t(i)] ? Qt::Checked : Qt::Unchecked);
}

void TSpeedBarDlg::showThumbnails()
{
    for (QWidget* widget : panels)
        delete widget;
    for (QWidget* widget : shadows)
        delete widget;
    panels.clear();
    shadows.clear();
    int bottom = 0;
    for (const SpeedBarThumbnail& model : bar.thumbnails()) {
        const auto [panel, shadow] = makePanelWithShadow(ui->ScrollContents, {model.x, model.y},
            {TSpeedBarLogic::PanelWidth, TSpeedBarLogic::PanelHeight}, TSpeedBarLogic::ShadowOffset,
            QStringLiteral("#606060"), captionPicture, emptyPicture);
        panel->ProcessListItem->setEnabled(false); // the bar has nothing behind "Laufende Anwendungen"
        connect(panel, &TZEMPicturePanel::OnClick, this, &TSpeedBarDlg::bigImage);
        connect(panel, &TZEMPicturePanel::OnBigImageClick, this, &TSpeedBarDlg::bigImage);
        connect(panel, &TZEMPicturePanel::OnMessageClick, this,
            [this](TZEMPicturePanel* p) { emit messageRequested(p->RoomSign(), p->ClientSign()); });
        connect(panel, &TZEMPicturePanel::OnVNCControlClick, this, [this](TZEMPicturePanel* p) {
            if (const SpeedBarThumbnail* model = modelOf(p))
                emit vncRequested(model->IP, model->ClientSign, model->RoomSign);
        });
        panel->IP = model.IP;
        panel->PlacePanel(model.x, model.y, model.RoomSign, model.ClientSign, model.picture);
        panels.push_back(panel);
        shadows.push_back(shadow);
        bottom = std::max(bottom, shadow->geometry().bottom());
    }
    ui->ScrollContents->resize(TSpeedBarLogic::BarWidth - 8, bottom + 10);
}

void TSpeedBarDlg::updateThumbnail(int index)
{
    if (index < 0 || std::size_t(index) >= panels.size())
        return;
    const SpeedBarThumbnail& model = bar.thumbnails()[std::size_t(index)];
    panels[std::size_t(index)]->IP = model.IP;
    panels[std::size_t(index)]->setPicture(model.picture);
}

const SpeedBarThumbnail* TSpeedBarDlg::modelOf(TZEMPicturePanel* panel) const
{
    const auto it = std::find(panels.begin(), panels.end(), panel);
    if (it == panels.end())
        return nullptr;
    return &bar.thumbnails()[std::size_t(it - panels.begin())];
}

void TSpeedBarDlg::bigImage(TZEMPicturePanel* panel)
{
    if (const SpeedBarThumbnail* model = modelOf(panel))
        emit bigImageRequested(model->IP, model->RoomSign, model->ClientSign,
            QByteArray(model->jpeg.data(), qsizetype(model->jpeg.size())));
}

} // namespace varnel::master
