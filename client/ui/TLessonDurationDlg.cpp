#include "client/ui/TLessonDurationDlg.h"

#include "client/core/TaskBarSlide.h"
#include "ui_TLessonDurationDlg.h"

#include <QCursor>
#include <QGuiApplication>
#include <QMessageBox>
#include <QScreen>

namespace varnel::client {

namespace {

QMessageBox* messageBox(QMessageBox::Icon icon, const QString& text, QMessageBox::StandardButtons buttons)
{
    auto* box = new QMessageBox(icon, QStringLiteral("Aufgabenverwaltung"), text, buttons);
    box->setWindowFlag(Qt::WindowStaysOnTopHint);
    box->setAttribute(Qt::WA_DeleteOnClose);
    return box;
}

} // namespace

TLessonDurationDlg::TLessonDurationDlg(LessonTask& task, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::BypassWindowManagerHint)
    , ui(std::make_unique<Ui::TLessonDurationDlg>())
    , task_(task)
{
    ui->setupUi(this);
    setMinimumSize(1, TaskBarSlide::ClosedHeight);
    SlideTimer_.setInterval(TaskBarSlide::LookIntervalMs);
    stepTimer_.setInterval(TaskBarSlide::StepIntervalMs);
    connect(&SlideTimer_, &QTimer::timeout, this, &TLessonDurationDlg::SlideTimerTimer);
    connect(&stepTimer_, &QTimer::timeout, this, &TLessonDurationDlg::stepTowards);

    connect(ui->BeendenButton, &QPushButton::clicked, this, &TLessonDurationDlg::BeendenClick);
    connect(ui->AufgabeButton, &QPushButton::clicked, &task_, &LessonTask::openInstruction);
    connect(ui->ArbeitsblattButton, &QPushButton::clicked, &task_, &LessonTask::openWorksheet);
    connect(ui->InternetButton, &QPushButton::clicked, &task_, &LessonTask::openInternet);

    connect(&task_, &LessonTask::barShown, this, &TLessonDurationDlg::showBar);
    connect(&task_, &LessonTask::barHidden, this, &TLessonDurationDlg::hideBar);
    connect(&task_, &LessonTask::remainingChanged, ui->RemainingLabel, &QLabel::setText);
    connect(&task_, &LessonTask::informationRequested, this, &TLessonDurationDlg::inform);
    connect(qApp, &QGuiApplication::applicationStateChanged, this, &TLessonDurationDlg::raiseOnFocusLoss);
}

TLessonDurationDlg::~TLessonDurationDlg()
{
    if (question_)
        question_->close();
    if (information_)
        information_->close();
}

QPushButton* TLessonDurationDlg::button(const char* name) const
{
    return findChild<QPushButton*>(QLatin1String(name));
}

void TLessonDurationDlg::showBar(const TaskBarValues& values)
{
    ui->TaskLabel->setText(values.task);
    ui->StartLabel->setText(values.startTime);
    ui->TotalLabel->setText(values.total);
    ui->RemainingLabel->setText(values.remaining);
    ui->AufgabeButton->setEnabled(values.instructionEnabled);
    ui->ArbeitsblattButton->setEnabled(values.worksheetEnabled);
    ui->InternetButton->setEnabled(values.internetEnabled);
    stepTimer_.stop();
    setBarHeight(TaskBarSlide::ClosedHeight);
    show();
    raise();
    SlideTimer_.start();
}

void TLessonDurationDlg::hideBar()
{
    SlideTimer_.stop();
    stepTimer_.stop();
    if (question_)
        question_->close();
    hide();
}

void TLessonDurationDlg::inform(const QString& text)
{
    information_ = messageBox(QMessageBox::Information, text, QMessageBox::Ok);
    information_->show();
}

void TLessonDurationDlg::BeendenClick()
{
    // A question already asked comes to the front again (another program on top may hide it).
    if (question_) {
        question_->raise();
        question_->activateWindow();
        return;
    }
    question_ = messageBox(QMessageBox::Question, LessonTask::FinishQuestion, QMessageBox::Yes | QMessageBox::No);
    question_->setDefaultButton(QMessageBox::No);
    connect(question_, &QMessageBox::finished, &task_, [this](int answer) {
        if (answer == QMessageBox::Yes)
            task_.finish();
    });
    question_->show();
    question_->raise();
    question_->activateWindow();
}

void TLessonDurationDlg::SlideTimerTimer()
{
    if (stepTimer_.isActive())
        return;
    switch (TaskBarSlide::next(height(), QCursor::pos().y())) {
    case TaskBarSlide::Move::Open:
        raise();
        targetHeight_ = TaskBarSlide::OpenHeight;
        stepTimer_.start();
        break;
    case TaskBarSlide::Move::Close:
        targetHeight_ = TaskBarSlide::ClosedHeight;
        stepTimer_.start();
        break;
    case TaskBarSlide::Move::None:
        break;
    }
}

void TLessonDurationDlg::stepTowards()
{
    const int now = height();
    if (now == targetHeight_) {
        stepTimer_.stop();
        return;
    }
    setBarHeight(now + (targetHeight_ > now ? 1 : -1));
}

void TLessonDurationDlg::setBarHeight(int height)
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    const QRect top = screen ? screen->geometry() : QRect(0, 0, 1024, 768);
    setGeometry(top.x(), top.y(), top.width(), height);
    ui->Panel1->setGeometry(0, 0, top.width(), TaskBarSlide::OpenHeight);
}

void TLessonDurationDlg::raiseOnFocusLoss(Qt::ApplicationState state)
{
    if (state != Qt::ApplicationActive && isVisible())
        raise();
}

} // namespace varnel::client
