#include "master/core/lessons/TLessonEditLogic.h"

#include "master/core/Logging.h"
#include "master/core/TMainObject.h"
#include "master/core/db/Stamps.h"
#include "master/core/lessons/LessonFolder.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace varnel::master::lessons {

namespace {

// Copies `source` to `target` whole or not at all; an empty text on success, else why not.
QString copyWhole(const QString& source, const QString& target)
{
    const QFileInfo from(source);
    if (!from.isFile())
        return QStringLiteral("Die Datei existiert nicht.");
    if (from.canonicalFilePath() == QFileInfo(target).canonicalFilePath())
        return {}; // already in place
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        return in.errorString();
    QSaveFile out(target);
    if (!out.open(QIODevice::WriteOnly))
        return out.errorString();
    while (!in.atEnd()) {
        const QByteArray chunk = in.read(1 << 20);
        if (chunk.isEmpty() && in.error() != QFile::NoError)
            return in.errorString();
        if (out.write(chunk) != chunk.size())
            return out.errorString();
    }
    if (!out.commit())
        return out.errorString();
    return {};
}

} // namespace

TLessonEditLogic::TLessonEditLogic(TMainObject& main) : main(main), restrictionChecks(LessonRestrictionFlags::Length)
{
}

void TLessonEditLogic::clear()
{
    state = {};
    state.time = DefaultTime;
    instructionText.clear();
    worksheetText.clear();
    instructionTyped = worksheetTyped = false;
    restrictionChecks.assign(LessonRestrictionFlags::Length, false);
    optionChecks = {};
    allowed.clear();
    focusField = Field::Name;
}

void TLessonEditLogic::startNewLesson()
{
    editMode = 1;
    lessonIdent = db::makeIdent();
    lessonFolder = LessonFolder::path(main.DataDir, main.SignedInUser.USR_LOGINNAME, lessonIdent);
    if (!LessonFolder::create(lessonFolder))
        qCWarning(masterLog) << "lesson folder not created for" << lessonIdent;
    focusField = Field::Name;
}

void TLessonEditLogic::open(int mode, const QString& ident)
{
    clear();
    areas.clear();
    areaIndex = -1;
    isChanged = false;
    anySaved = false;
    try {
        db::Lessons lessons(main.Connection());
        areas = lessons.subjectAreasOf(main.SessionIdent());
        areaIndex = areas.empty() ? -1 : 0;
        if (mode != 2) {
            startNewLesson();
            return;
        }
        editMode = 2;
        lessonIdent = ident;
        lessonFolder = LessonFolder::path(main.DataDir, main.SignedInUser.USR_LOGINNAME, lessonIdent);
        LessonFolder::create(lessonFolder);
        if (const std::optional<db::LessonRow> row = lessons.lesson(ident)) {
            state = *row;
            for (QString* text : {&state.changeStamp, &state.sign, &state.instruction, &state.worksheet,
                     &state.openProg, &state.url, &state.restriction, &state.browser, &state.themeTypeIdent,
                     &state.openProgPath, &state.freeTemplate})
                *text = text->trimmed();
            for (std::size_t i = 0; i < areas.size(); ++i)
                if (areas[i].ident.trimmed() == state.themeTypeIdent)
                    areaIndex = int(i);
            instructionText = state.instruction.mid(LessonFolder::InstructionPrefix.size());
            worksheetText = state.worksheet.mid(LessonFolder::WorksheetPrefix.size());
            LessonRestrictionFlags::apply(state.restriction.toStdString(), restrictionChecks);
            const auto boxes = LessonBrowserFlags::boxStates(state.browser.toStdString());
            std::copy_n(boxes.begin(), optionChecks.size(), optionChecks.begin());
            allowed = lessons.programsOf(ident);
        }
        state.ident = lessonIdent;
    } catch (const db::DatabaseError& error) {
        main.Prompt().error(error.message());
    }
    focusField = Field::Name;
}

bool TLessonEditLogic::box(Box which) const
{
    return state.*switchColumn(which);
}

bool TLessonEditLogic::enabled(Control control) const
{
    switch (control) {
    case Control::Instruction: return state.isInstruction;
    case Control::Worksheet: return state.isTemplate;
    case Control::AutoOpenBox: return state.isTemplate;
    case Control::OpenProg: return state.isTemplate && state.isAutoOpen;
    case Control::AllowedPrograms: return state.isStartMenu;
    case Control::Browser: return state.isBrowser;
    case Control::FreeTemplate: return state.isFreeTemplate;
    }
    return false;
}

void TLessonEditLogic::clickInto(Field)
{
    markModified();
}

void TLessonEditLogic::setName(const QString& text)
{
    state.sign = text;
    markModified();
}

void TLessonEditLogic::setSubjectArea(int index)
{
    if (index < 0 || index >= int(areas.size()) || index == areaIndex)
        return;
    areaIndex = index;
    markModified();
}

void TLessonEditLogic::setTime(int minutes)
{
    state.time = std::clamp(minutes, 0, MaxTime);
    markModified();
}

void TLessonEditLogic::setBox(Box which, bool checked)
{
    state.*switchColumn(which) = checked;
    if (which == Box::Worksheet || which == Box::AutoOpen)
        state.isAutoOpen = state.isAutoOpen && state.isTemplate; // without a worksheet there is nothing to open
    markModified();
}

void TLessonEditLogic::setInstructionPath(const QString& path)
{
    instructionText = path;
    instructionTyped = true;
    markModified();
}

void TLessonEditLogic::setWorksheetPath(const QString& path)
{
    worksheetText = path;
    worksheetTyped = true;
    markModified();
}

void TLessonEditLogic::setOpenProg(const QString& text)
{
    state.openProg = text;
    markModified();
}

void TLessonEditLogic::setUrl(const QString& text)
{
    state.url = text;
    markModified();
}

void TLessonEditLogic::setFreeTemplate(const QString& text)
{
    state.freeTemplate = text;
    markModified();
}

void TLessonEditLogic::setRestriction(std::size_t item, bool checked)
{
    if (item < restrictionChecks.size())
        restrictionChecks[item] = checked;
    markModified();
}

void TLessonEditLogic::setBrowserOption(std::size_t position, bool checked)
{
    if (position < optionChecks.size())
        optionChecks[position] = checked;
    markModified();
}

void TLessonEditLogic::chooseOpenProgram(const std::optional<db::LessonProgramRow>& program)
{
    if (!program)
        return;
    state.openProg = program->sign;
    state.openProgPath = program->path;
    markModified();
}

bool TLessonEditLogic::replaceAllowedPrograms(const std::vector<db::LessonProgramRow>& programs)
{
    try {
        db::Lessons lessons(main.Connection());
        lessons.replacePrograms(lessonIdent, main.SessionIdent(), programs);
        allowed = lessons.programsOf(lessonIdent);
    } catch (const db::DatabaseError& error) {
        main.Prompt().error(error.message());
        return false;
    }
    return true;
}

bool TLessonEditLogic::refuse(const QString& message, Field field)
{
    main.Prompt().information(message);
    focusField = field;
    return false;
}

std::optional<QString> TLessonEditLogic::documentName(const QString& prefix, const QString& edit, bool changedByUser)
{
    if (edit.trimmed().isEmpty())
        return QString();
    if (editMode == 2 && !changedByUser)
        return prefix + edit.trimmed();
    const QString name = LessonFolder::documentName(prefix, edit);
    QString why;
    if (lessonFolder.isEmpty() || !LessonFolder::create(lessonFolder))
        why = FolderRefused;
    else if (name.isEmpty())
        why = QStringLiteral("Der Dateiname ist ungültig.");
    else
        why = copyWhole(edit.trimmed(), lessonFolder + name);
    if (!why.isEmpty()) {
        main.Prompt().error(CopyFailed.arg(edit.trimmed(), why));
        return std::nullopt;
    }
    return name;
}

bool TLessonEditLogic::SaveLesson(EditorDialog::Saving saving)
{
    auto leave = [this] {
        if (editMode == 1)
            LessonFolder::removeIfEmpty(lessonFolder);
        return true;
    };
    if (!isChanged)
        return leave();
    if (saving == EditorDialog::Saving::Leave && !EditorDialog::askToSave(main.Prompt()))
        return leave();
    if (state.sign.trimmed().isEmpty())
        return refuse(NameMissing, Field::Name);
    if (areaIndex < 0 || areaIndex >= int(areas.size()))
        return refuse(SubjectAreaMissing, Field::SubjectArea);

    const std::optional<QString> instruction =
        documentName(LessonFolder::InstructionPrefix, instructionText, instructionTyped);
    if (!instruction) {
        focusField = Field::Instruction;
        return false;
    }
    const std::optional<QString> worksheet =
        documentName(LessonFolder::WorksheetPrefix, worksheetText, worksheetTyped);
    if (!worksheet) {
        focusField = Field::Worksheet;
        return false;
    }

    db::LessonRow row = state;
    row.ident = lessonIdent;
    row.changeStamp = db::currentStamp();
    row.instruction = *instruction;
    row.worksheet = *worksheet;
    row.restriction = QString::fromStdString(LessonRestrictionFlags::build(restrictionChecks));
    std::vector<LessonBrowserFlags::Component> boxes;
    for (std::size_t i = 0; i < optionChecks.size(); ++i)
        boxes.push_back({LessonBrowserFlags::FirstTag + int(i), true, optionChecks[i]});
    row.browser = QString::fromStdString(LessonBrowserFlags::build(boxes));
    row.themeTypeIdent = areas[std::size_t(areaIndex)].ident.trimmed();
    try {
        db::Lessons lessons(main.Connection());
        if (editMode == 1) {
            row.userId = main.SessionIdent();
            lessons.insertLesson(row);
        } else {
            lessons.updateLesson(row);
        }
    } catch (const db::DatabaseError& error) {
        main.Prompt().error(error.message());
        return false;
    }
    state = row;
    // The edits now show the stored names, as a reopened editor would.
    instructionText = state.instruction.mid(LessonFolder::InstructionPrefix.size());
    worksheetText = state.worksheet.mid(LessonFolder::WorksheetPrefix.size());
    instructionTyped = worksheetTyped = false;
    editMode = 2;
    anySaved = true;
    isChanged = false; // stored: nothing left to ask about
    return true;
}

bool TLessonEditLogic::New()
{
    if (!SaveLesson())
        return false;
    clear(); // the subject areas and the chosen one stay
    startNewLesson();
    isChanged = false; // an empty new lesson holds nothing to save yet
    return true;
}

bool TLessonEditLogic::Save()
{
    if (!SaveLesson(EditorDialog::Saving::Store))
        return false;
    focusField = Field::Name;
    return true;
}

} // namespace varnel::master::lessons
