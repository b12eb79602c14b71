#pragma once
// The subject-area dialog ("Sachgebiete"): the name of one subject area of the signed-in teacher,
// new in mode 1, renamed in mode 2. Its logic is TThemeTypeLogic. Opened for one use; deletes
// itself when closed; "Schließen" after a successful save step ends with OK.
#include "master/core/lessons/TThemeTypeLogic.h"

#include "platform/ui/HelpTopics.h"

#include <QDialog>
#include <memory>

namespace Ui {
class TThemeTypeDlg;
}

namespace varnel::master {

class TThemeTypeDlg : public QDialog {
    Q_OBJECT

public:
    TThemeTypeDlg(TMainObject& main, const OpenHelpTopic& help, QWidget* parent = nullptr);
    ~TThemeTypeDlg() override;

    lessons::TThemeTypeLogic& logic() { return dialogLogic; }
    // `EditSubjectArea`: fills the dialog and shows it modally without waiting; `finished` tells
    // when it closes.
    void EditSubjectArea(int mode, const QString& ident);

protected:
    void reject() override;

private:
    void showState();

    std::unique_ptr<Ui::TThemeTypeDlg> ui;
    lessons::TThemeTypeLogic dialogLogic;
};

} // namespace varnel::master
