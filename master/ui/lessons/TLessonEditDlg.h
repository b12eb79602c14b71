#pragma once
// The lesson editor ("Aufgabe"): one lesson of the signed-in teacher, new in mode 1, changed in
// mode 2. Its logic is TLessonEditLogic; this window shows its state, passes the teacher's edits
// and clicks on, picks documents in Qt's file dialog and programs in the program chooser.
// Opened for one use by `EditLesson`; deletes itself when closed; "Schließen" after a successful
// save step ends with OK.
#include "master/core/lessons/TLessonEditLogic.h"
#include "master/ui/lessons/LessonFlagBoxes.h"
#include "master/ui/lessons/TLessonPrgSearchDlg.h"

#include "platform/ui/HelpTopics.h"

#include <QDialog>
#include <QFileDialog>
#include <QPointer>
#include <memory>

class QCheckBox;
class QLineEdit;

namespace Ui {
class TLessonEditDlg;
}

namespace varnel::master {

class TLessonEditDlg : public QDialog {
    Q_OBJECT

public:
    TLessonEditDlg(TMainObject& main, const OpenHelpTopic& help, QWidget* parent = nullptr);
    ~TLessonEditDlg() override;

    lessons::TLessonEditLogic& logic() { return editLogic; }
    // `EditLesson`: fills the editor and shows it modally without waiting.
    void EditLesson(int mode, const QString& ident);
    // The file dialog or program chooser open at the moment, for tests.
    QFileDialog* fileDialog() const { return files; }
    TLessonPrgSearchDlg* chooser() const { return programChooser; }

protected:
    void reject() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    using Field = lessons::TLessonEditLogic::Field;

    void showState(bool moveFocus);
    void pickFile(QLineEdit* edit, void (lessons::TLessonEditLogic::*set)(const QString&));
    void choosePrograms(bool several);

    std::unique_ptr<Ui::TLessonEditDlg> ui;
    TMainObject& main;
    lessons::TLessonEditLogic editLogic;
    QPointer<QFileDialog> files;
    QPointer<TLessonPrgSearchDlg> programChooser;
    std::vector<std::pair<QObject*, Field>> clickFields;
    LessonFlagBoxes::SwitchBoxes switches;
    LessonFlagBoxes::OptionBoxes options{};
    bool filling = false;
};

} // namespace varnel::master
