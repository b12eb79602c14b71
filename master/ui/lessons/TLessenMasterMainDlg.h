#pragma once
// The lesson window ("Aufgabenverwaltung"): a button bar on the left and two pages without tabs,
// the lesson tree ("Aufgaben", page LessonOverview) and the lesson view ("Durchführung", page
// LessonExecute). Each page fills its content whenever it is shown. Until a lesson view is set,
// "Durchführung" is disabled and the window opens on the lesson tree. Made once and kept for the
// program's life; opened modally without waiting ("Beenden" closes it with OK).
#include "platform/ui/HelpTopics.h"

#include <QDialog>
#include <functional>
#include <memory>

namespace Ui {
class TLessenMasterMainDlg;
}

namespace varnel::master {

class TLessonContentDlg;
class TMainObject;

class TLessenMasterMainDlg : public QDialog {
    Q_OBJECT

public:
    enum Page { LessonOverview = 0, LessonExecute = 1 };

    TLessenMasterMainDlg(TMainObject& main, const OpenHelpTopic& help, QWidget* parent = nullptr);
    ~TLessenMasterMainDlg() override;

    TLessonContentDlg& lessonTree() { return *content; }
    // The lesson view of the "Durchführung" page and what fills it when shown (`OpenLessonView`).
    void setLessonView(QWidget* view, std::function<void()> openLessonView);
    // Shows the window modally on its opening page.
    void showLessons();
    void showPage(Page page);
    Page page() const;

private:
    std::unique_ptr<Ui::TLessenMasterMainDlg> ui;
    TLessonContentDlg* content;
    std::function<void()> openView;
};

} // namespace varnel::master
