#include "master/ui/info/TMainInfoWindowDlg.h"

#include "master/core/TVersion.h"

#include "ui_TMainInfoWindowDlg.h"

#include <QPixmap>
#include <QWebEngineView>

#include <algorithm>

namespace varnel::master {

TMainInfoWindowDlg::TMainInfoWindowDlg(TMainObject& main, bool newsAllowed, QWidget* parent)
    : QWidget(parent), ui(new Ui::TMainInfoWindowDlg), infoLogic(main, newsAllowed)
{
    ui->setupUi(this);
    InfoPicture* pictures[PageCount] = {ui->Image1, ui->Image2, ui->Image3, ui->Image4, ui->Image5};
    for (int i = 0; i < PageCount; ++i)
        pictures[i]->setPicture(InfoPicture::pagePicture(i));
    ui->NewsPicture->setPixmap(QPixmap::fromImage(InfoPicture::pagePicture(0, {64, 64})));
    connect(ui->OptionsButton, &QPushButton::clicked, &infoLogic, &TMainInfoWindowLogic::Optionen);
    connect(&infoLogic, &TMainInfoWindowLogic::labelsChanged, this, &TMainInfoWindowDlg::showLabels);
    connect(&infoLogic, &TMainInfoWindowLogic::newsReachable, this, &TMainInfoWindowDlg::showNews);
    showPage(InformationPage);
}

TMainInfoWindowDlg::~TMainInfoWindowDlg() = default;

void TMainInfoWindowDlg::showPage(int page)
{
    ui->PageControl->setCurrentIndex(std::clamp(page, 0, PageCount - 1));
}

int TMainInfoWindowDlg::currentPage() const
{
    return ui->PageControl->currentIndex();
}

void TMainInfoWindowDlg::showLabels()
{
    // The product's name is the main window's caption; the program's own version stands below it.
    ui->ProductLabel->setText(TVersion::ProductName);
    ui->VersionLabel->setText(infoLogic.versionText());
    ui->FileDateLabel->setText(infoLogic.fileDateText());
}

void TMainInfoWindowDlg::showNews(const QUrl& page)
{
    if (!newsView) {
        newsView = new QWebEngineView(ui->Panel2);
        newsView->setObjectName(QStringLiteral("Browser"));
        const int frame = ui->Panel2->frameWidth();
        newsView->setGeometry(frame, BrowserTop, ui->Panel2->width() - 2 * frame,
            ui->Panel2->height() - BrowserTop - frame);
    }
    newsView->load(page);
    newsView->show();
}

} // namespace varnel::master
