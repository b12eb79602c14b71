#include "master/core/lessons/TLessonContentLogic.h"

#include "master/core/Logging.h"
#include "master/core/TMainObject.h"
#include "master/core/lessons/LessonFolder.h"

namespace varnel::master::lessons {

TLessonContentLogic::Step TLessonContentLogic::resolve(Command command, const Focus& focus)
{
    const bool area = focus.level == 0;
    const bool lesson = focus.level == 1;
    switch (command) {
    case Command::NewButton:
        return {lesson ? Action::NewLesson : Action::NewSubjectArea, {}};
    case Command::ChangeButton:
    case Command::SubjectAreaChange:
        if (area)
            return {Action::EditSubjectArea, focus.ident};
        if (lesson)
            return {Action::EditLesson, focus.ident};
        return {Action::NewSubjectArea, {}};
    case Command::SubjectAreaNew:
        return {Action::NewSubjectArea, {}};
    case Command::NewLesson:
        return {Action::NewLesson, {}};
    case Command::ChangeLesson:
        // A subject-area row holds no lesson: opening the editor on its ident would change nothing.
        return lesson ? Step{Action::EditLesson, focus.ident} : Step{};
    case Command::Delete:
        if (area)
            return {Action::DeleteSubjectArea, focus.ident};
        if (lesson)
            return {Action::DeleteLesson, focus.ident};
        return {};
    }
    return {};
}

void TLessonContentLogic::reload()
{
    tree.clear();
    try {
        db::Lessons lessons(main.Connection());
        for (const db::NamedRow& area : lessons.subjectAreasOf(main.SessionIdent())) {
            if (area.ident.trimmed().isEmpty())
                continue;
            SubjectAreaNode node{{area.ident.trimmed(), area.sign.trimmed()}, {}};
            for (const db::NamedRow& lesson : lessons.lessonsIn(node.area.ident))
                node.lessons.push_back({lesson.ident.trimmed(), lesson.sign.trimmed()});
            tree.push_back(std::move(node));
        }
    } catch (const db::DatabaseError& error) {
        tree.clear();
        main.Prompt().error(error.message());
    }
}

bool TLessonContentLogic::deleteSubjectArea(const QString& ident)
{
    try {
        db::Lessons lessons(main.Connection());
        if (!lessons.lessonsIn(ident).empty()) {
            main.Prompt().information(AreaHasLessons);
            return false;
        }
        if (!main.Prompt().ask(DeleteAreaQuestion))
            return false;
        lessons.deleteSubjectArea(ident);
        return true;
    } catch (const db::DatabaseError& error) {
        main.Prompt().error(error.message());
        return false;
    }
}

bool TLessonContentLogic::deleteLesson(const QString& ident)
{
    if (!main.Prompt().ask(DeleteLessonQuestion))
        return false;
    // Only the lesson's own folder is swept; a refused ident or login name sweeps nothing.
    const QString folder = LessonFolder::path(main.DataDir, main.SignedInUser.USR_LOGINNAME, ident);
    if (!folder.isEmpty() && !LessonFolder::sweep(folder))
        qCInfo(masterLog) << "lesson folder kept, files remain:" << folder;
    try {
        db::Lessons(main.Connection()).deleteLesson(ident);
    } catch (const db::DatabaseError& error) {
        main.Prompt().error(error.message());
        return false;
    }
    return true;
}

} // namespace varnel::master::lessons
