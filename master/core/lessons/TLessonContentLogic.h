#pragma once
// The lesson tree ("Aufgaben bearbeiten") without its window: the signed-in teacher's subject
// areas (level 0) with their lessons (level 1), the table that turns a command and the focused row
// into a step (open a dialog, delete), and the two deletions. The window opens the dialogs and
// reloads after each one closed with OK and after each deletion. Main thread only.
#include "master/core/db/Lessons.h"

#include <QString>

#include <vector>

namespace varnel::master {
class TMainObject;
}

namespace varnel::master::lessons {

struct SubjectAreaNode {
    db::NamedRow area;                 // THT_IDENT, THT_SIGN
    std::vector<db::NamedRow> lessons; // LES_IDENT, LES_SIGN
};

class TLessonContentLogic {
public:
    static inline const QString AreaHasLessons =
        QStringLiteral("Das Sachgebiet kann nicht gelöscht werden, da Aufgaben zugeordnet sind!");
    static inline const QString DeleteAreaQuestion = QStringLiteral("Wollen Sie das Sachgebiet löschen?");
    static inline const QString DeleteLessonQuestion = QStringLiteral("Wollen Sie die Aufgabe löschen?");

    enum class Command {
        NewButton,         // button "Neuanlage"
        ChangeButton,      // button "Ändern"
        SubjectAreaChange, // "Sachgebiet" / "Ändern", and a double click
        SubjectAreaNew,    // "Sachgebiet" / "Neuanlage"
        NewLesson,         // "Neue Aufgabe"
        ChangeLesson,      // "Aufgabe ändern"
        Delete,            // button "Löschen", "Aufgabe löschen", "Sachgebiet" / "Löschen"
    };
    enum class Action { Nothing, NewSubjectArea, EditSubjectArea, NewLesson, EditLesson, DeleteSubjectArea, DeleteLesson };
    // The focused row: level 0 a subject area, 1 a lesson, -1 none.
    struct Focus {
        int level = -1;
        QString ident;
    };
    struct Step {
        Action action = Action::Nothing;
        QString ident; // the row's ident for the edit and delete actions
        bool operator==(const Step&) const = default;
    };

    explicit TLessonContentLogic(TMainObject& main) : main(main) {}

    static Step resolve(Command command, const Focus& focus);

    // `LoadSubjectAreas`; database errors are shown and leave the tree empty.
    void reload();
    const std::vector<SubjectAreaNode>& areas() const { return tree; }

    // The deletions with their questions; true when something was deleted.
    bool deleteSubjectArea(const QString& ident);
    bool deleteLesson(const QString& ident);

private:
    TMainObject& main;
    std::vector<SubjectAreaNode> tree;
};

} // namespace varnel::master::lessons
