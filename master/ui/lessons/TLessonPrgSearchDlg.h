#pragma once
// The program chooser ("Registrierte Programme"): a room's program tree with its icons; the
// teacher checks programs (several) or focuses one. Its logic is TLessonPrgSearchLogic. Opened
// for one use by `ChoosePrograms`; deletes itself when closed; `chosen()` holds the answer once
// it finished with OK ("Übernehmen").
#include "master/core/lessons/TLessonPrgSearchLogic.h"

#include <QDialog>
#include <memory>

class QTreeWidgetItem;

namespace Ui {
class TLessonPrgSearchDlg;
}

namespace varnel::master {

class TMainObject;

class TLessonPrgSearchDlg : public QDialog {
    Q_OBJECT

public:
    explicit TLessonPrgSearchDlg(TMainObject& main, QWidget* parent = nullptr);
    ~TLessonPrgSearchDlg() override;

    lessons::TLessonPrgSearchLogic& logic() { return chooserLogic; }
    // `ChoosePrograms`: shows the chooser modally without waiting; `finished` tells when it closes.
    void ChoosePrograms(bool several);
    const lessons::TLessonPrg& chosen() const { return answer; }
    // The tree row of a path, for tests.
    QTreeWidgetItem* item(const lessons::TLessonPrgSearchLogic::RowPath& path) const;

private:
    void loadPrograms();
    void take();
    lessons::TLessonPrgSearchLogic::RowPath pathOf(const QTreeWidgetItem* item) const;

    std::unique_ptr<Ui::TLessonPrgSearchDlg> ui;
    TMainObject& main;
    lessons::TLessonPrgSearchLogic chooserLogic;
    lessons::TLessonPrg answer;
    bool filling = false;
};

} // namespace varnel::master
