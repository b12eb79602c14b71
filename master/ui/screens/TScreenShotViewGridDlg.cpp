#include "master/ui/screens/TScreenShotViewGridDlg.h"

#include "ui_TScreenShotViewGridDlg.h"

#include "master/core/TMainObject.h"
#include "master/ui/screens/TZEMPicturePanel.h"

#include <QMetaMethod>
#include <QTimer>

namespace varnel::master {

TScreenShotViewGridDlg::TScreenShotViewGridDlg(TMainObject& mainObject, QWidget* parent)
    : QWidget(parent), ui(std::make_unique<Ui::TScreenShotViewGridDlg>()), main(mainObject), grid(mainObject)
{
    ui->setupUi(this);
    ui->Panel1->hide();
    // `AdvPicture1` (caption background) and `AdvPicture2` (placeholder).
    captionPicture = gradientPicture(TZEMPicturePanel::PanelWidth, TZEMPicturePanel::CaptionHeight, QColor(0x30, 0x50, 0x90), QColor(0x10, 0x20, 0x50));
    placeholderPicture = gradientPicture(TZEMPicturePanel::PanelWidth, TZEMPicturePanel::PanelHeight, QColor(0xC8, 0xD0, 0xE0), QColor(0x90, 0xA0, 0xB8));

    connect(&grid, &ScreenShotGrid::cleared, this, &TScreenShotViewGridDlg::removePanels);
    connect(&grid, &ScreenShotGrid::panelPlaced, this, &TScreenShotViewGridDlg::addPanel);
    connect(&grid, &ScreenShotGrid::panelChanged, this, &TScreenShotViewGridDlg::updatePanel);
    connect(&grid, &ScreenShotGrid::profileEntriesChanged, this, [this] {
        const QSignalBlocker block(ui->ComboBox1);
        ui->ComboBox1->clear();
        ui->ComboBox1->addItems(grid.profileEntries());
        ui->ComboBox1->setCurrentText(grid.chosenProfile());
    });
    connect(ui->ComboBox1, &QComboBox::currentTextChanged, this, [this](const QString& text) { grid.chooseProfile(text); });
    connect(ui->RefreshButton, &QPushButton::clicked, this, [this] { grid.refresh(); });
    connect(ui->OptionsButton, &QPushButton::clicked, ui->Panel1, &QWidget::show);
    connect(ui->CloseOptionsButton, &QToolButton::clicked, ui->Panel1, &QWidget::hide);
    setHelpOpener({});
    connect(ui->TrackBar1, &QSlider::valueChanged, this, [this](int value) {
        grid.setQuality(value);
        ui->Label13->setText(QString::number(value) + QStringLiteral(" %"));
    });
    connect(ui->TrackBar2, &QSlider::valueChanged, this, [this](int value) {
        grid.setRepeatSeconds(value);
        ui->Label14->setText(QString::number(value) + QStringLiteral(" Sek"));
    });
    connect(&main.ScreenshotTimer(), &QTimer::timeout, &grid, &ScreenShotGrid::RequestScreens);
}

TScreenShotViewGridDlg::~TScreenShotViewGridDlg() = default;

void TScreenShotViewGridDlg::opened()
{
    grid.opened();
    update();
}

void TScreenShotViewGridDlg::setHelpOpener(OpenHelpTopic opener)
{
    bindHelpButton(*ui->HelpButton, QStringLiteral("aktuellebildschirminhalte"), std::move(opener));
}

void TScreenShotViewGridDlg::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    grid.setWindowWidth(width());
    grid.windowShown();
    const QSignalBlocker quality(ui->TrackBar1), repeat(ui->TrackBar2);
    ui->TrackBar1->setValue(main.Compress);
    ui->TrackBar2->setValue(main.ImageRep);
    ui->Label13->setText(QString::number(main.Compress) + QStringLiteral(" %"));
    ui->Label14->setText(QString::number(main.ImageRep) + QStringLiteral(" Sek"));
}

void TScreenShotViewGridDlg::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    grid.setWindowWidth(width());
}

void TScreenShotViewGridDlg::addPanel(int index)
{
    const ThumbnailPanel& model = grid.panels()[std::size_t(index)];
    const auto [panel, shadow] = makePanelWithShadow(ui->ScrollContents, {model.x, model.y},
        {ScreenShotGrid::PanelWidth, ScreenShotGrid::PanelHeight}, ScreenShotGrid::ShadowOffset, QStringLiteral("white"),
        captionPicture, placeholderPicture);
    // An entry whose window nobody opens stays disabled.
    panel->VNCControlItem->setEnabled(isSignalConnected(QMetaMethod::fromSignal(&TScreenShotViewGridDlg::vncRequested)));
    panel->ProcessListItem->setEnabled(
        model.processListItem && isSignalConnected(QMetaMethod::fromSignal(&TScreenShotViewGridDlg::processListRequested)));
    connect(panel, &TZEMPicturePanel::OnDblClick, this, &TScreenShotViewGridDlg::MyPictureClick);
    connect(panel, &TZEMPicturePanel::OnBigImageClick, this, &TScreenShotViewGridDlg::MyPictureClick);
    connect(panel, &TZEMPicturePanel::OnMessageClick, this,
            [this](TZEMPicturePanel* p) { emit messageRequested(p->RoomSign(), p->ClientSign()); });
    connect(panel, &TZEMPicturePanel::OnVNCControlClick, this, &TScreenShotViewGridDlg::MyVNCControlClick);
    connect(panel, &TZEMPicturePanel::OnProcessListClick, this,
            [this](TZEMPicturePanel* p) { emit processListRequested(p->IP, p->RoomSign(), p->ClientSign()); });
    panel->IP = model.IP;
    panel->PlacePanel(model.x, model.y, model.RoomSign, model.ClientSign, model.picture);
    panels.push_back(panel);
    shadows.push_back(shadow);
    const QRect area = panel->geometry().united(shadow->geometry());
    ui->ScrollContents->resize(std::max(ui->ScrollContents->width(), area.right() + 10),
                               std::max(ui->ScrollContents->height(), area.bottom() + 10));
}

void TScreenShotViewGridDlg::updatePanel(int index)
{
    if (index < 0 || std::size_t(index) >= panels.size())
        return;
    const ThumbnailPanel& model = grid.panels()[std::size_t(index)];
    panels[std::size_t(index)]->IP = model.IP;
    panels[std::size_t(index)]->setPicture(model.picture);
}

void TScreenShotViewGridDlg::removePanels()
{
    for (QWidget* widget : panels)
        delete widget;
    for (QWidget* widget : shadows)
        delete widget;
    panels.clear();
    shadows.clear();
    ui->ScrollContents->resize(ui->ScrollBox1->viewport()->size());
}

int TScreenShotViewGridDlg::indexOf(TZEMPicturePanel* panel) const
{
    const auto it = std::find(panels.begin(), panels.end(), panel);
    return it == panels.end() ? -1 : int(it - panels.begin());
}

void TScreenShotViewGridDlg::MyPictureClick(TZEMPicturePanel* panel)
{
    const int index = indexOf(panel);
    if (index < 0)
        return;
    const ThumbnailPanel& model = grid.panels()[std::size_t(index)];
    emit bigImageRequested(model.IP, model.RoomSign, model.ClientSign,
                           QByteArray(model.jpeg.data(), qsizetype(model.jpeg.size())));
}

void TScreenShotViewGridDlg::MyVNCControlClick(TZEMPicturePanel* panel)
{
    emit vncRequested(panel->IP, panel->ClientSign(), panel->RoomSign());
}

} // namespace varnel::master
