#include "master/ui/lessons/TLessenMasterMainDlg.h"

#include "master/ui/lessons/TLessonContentDlg.h"

#include "ui_TLessenMasterMainDlg.h"

namespace varnel::master {

TLessenMasterMainDlg::TLessenMasterMainDlg(TMainObject& main, const OpenHelpTopic& help, QWidget* parent)
    : QDialog(parent), ui(new Ui::TLessenMasterMainDlg), content(nullptr)
{
    ui->setupUi(this);
    setWindowModality(Qt::ApplicationModal);
    content = new TLessonContentDlg(main, help, ui->LessonOverview);
    ui->OverviewLayout->addWidget(content);
    ui->ExecuteButton->setEnabled(false);
    connect(ui->ExecuteButton, &QPushButton::clicked, this, [this] { showPage(LessonExecute); });
    connect(ui->OverviewButton, &QPushButton::clicked, this, [this] { showPage(LessonOverview); });
    connect(ui->EndButton, &QPushButton::clicked, this, &QDialog::accept);
}

TLessenMasterMainDlg::~TLessenMasterMainDlg() = default;

void TLessenMasterMainDlg::setLessonView(QWidget* view, std::function<void()> openLessonView)
{
    ui->ExecuteLayout->addWidget(view);
    openView = std::move(openLessonView);
    ui->ExecuteButton->setEnabled(true);
}

void TLessenMasterMainDlg::showLessons()
{
    showPage(openView ? LessonExecute : LessonOverview);
    open();
}

void TLessenMasterMainDlg::showPage(Page which)
{
    ui->Pages->setCurrentIndex(which);
    if (which == LessonOverview)
        content->OpenLessonTree();
    else if (openView)
        openView();
}

TLessenMasterMainDlg::Page TLessenMasterMainDlg::page() const
{
    return Page(ui->Pages->currentIndex());
}

} // namespace varnel::master
