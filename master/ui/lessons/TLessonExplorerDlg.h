#pragma once
// The distribution dialog ("Aufgabenverteilung"): a lesson handed to a room and a class, new in
// mode 1, edited in mode 2. Its logic is TLessonExplorerLogic; this window shows its state and
// passes the teacher's changes on. "Übernehmen" closes it with OK once the save succeeded,
// "Abbruch" closes it with Cancel and saves nothing; "Hilfe" does nothing and "Neuanlage" is hidden.
#include "master/core/lessons/TLessonExplorerLogic.h"
#include "master/ui/lessons/LessonFlagBoxes.h"

#include <QDialog>

#include <memory>

namespace Ui {
class TLessonExplorerDlg;
}

namespace varnel::master {

class TLessonExplorerDlg : public QDialog {
    Q_OBJECT

public:
    explicit TLessonExplorerDlg(TMainObject& main, QWidget* parent = nullptr);
    ~TLessonExplorerDlg() override;

    lessons::TLessonExplorerLogic& logic() { return explorerLogic; }
    // Fills the dialog for a distribution (the opening steps) without showing it.
    void prepare(int mode, const QString& distributionIdent, const QString& lessonIdent);
    // `EditDistribution`: prepares the dialog and shows it modally until it is closed; true when
    // "Übernehmen" stored the distribution. The caller is a teacher's command, never network or
    // database code, so waiting here holds nothing up that must go on.
    bool EditDistribution(int mode, const QString& distributionIdent, const QString& lessonIdent);

private:
    void showState();

    std::unique_ptr<Ui::TLessonExplorerDlg> ui;
    lessons::TLessonExplorerLogic explorerLogic;
    LessonFlagBoxes::SwitchBoxes switches;
    LessonFlagBoxes::OptionBoxes options{};
    bool filling = false;
};

} // namespace varnel::master
