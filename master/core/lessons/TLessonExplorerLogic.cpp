#include "master/core/lessons/TLessonExplorerLogic.h"

#include "master/core/Logging.h"
#include "master/core/TMainObject.h"
#include "master/core/db/Lessons.h"
#include "master/core/db/RegisteredClients.h"
#include "master/core/db/Stamps.h"
#include "master/core/lessons/LessonFolder.h"

#include <algorithm>

namespace varnel::master::lessons {

TLessonExplorerLogic::TLessonExplorerLogic(TMainObject& main)
    : main(main), restrictionChecks(LessonRestrictionFlags::Length)
{
}

void TLessonExplorerLogic::open(int mode, const QString& distributionIdent, const QString& lessonIdent)
{
    editMode = mode == 2 ? 2 : 1;
    state = {};
    state.date = QDate::currentDate();
    state.lessonIdent = lessonIdent;
    roomList.clear();
    classList.clear();
    lessonPrograms.clear();
    try {
        db::Database& db = main.Connection();
        fillLists();
        if (editMode == 1) {
            if (const std::optional<db::LessonRow> lesson = db::Lessons(db).lesson(lessonIdent))
                state.lesson = *lesson;
            state.lesson.ident.clear(); // the distribution gets its own ident when it is saved
        } else if (const std::optional<db::DistributionRecord> record = db::Distributions(db).record(distributionIdent)) {
            takeOver(*record);
        } else {
            state.lesson.ident = distributionIdent;
            qCWarning(masterLog) << "distribution to edit not found:" << distributionIdent;
        }
        lessonPrograms = db::Lessons(db).programsOf(lessonIdent);
    } catch (const db::DatabaseError& error) {
        main.Prompt().error(error.message());
    }
    db::LessonRow& l = state.lesson;
    for (QString* text : {&l.sign, &l.themeTypeIdent, &l.instruction, &l.worksheet, &l.openProgPath, &l.openProg,
             &l.freeTemplate, &l.url, &l.restriction, &l.browser})
        *text = text->trimmed();
    l.time = std::clamp(l.time, 0, MaxTime);
    restrictionChecks.assign(LessonRestrictionFlags::Length, false);
    LessonRestrictionFlags::apply(l.restriction.toStdString(), restrictionChecks);
    const auto options = LessonBrowserFlags::boxStates(l.browser.toStdString());
    std::copy_n(options.begin(), optionChecks.size(), optionChecks.begin());
}

void TLessonExplorerLogic::fillLists()
{
    db::Database& db = main.Connection();
    roomList = db::RegisteredClients(db).rooms();
    classList = db::Classes(db).byName();
    roomChoice = roomList.isEmpty() ? -1 : 0;
    classChoice = classList.empty() ? -1 : 0;
}

void TLessonExplorerLogic::takeOver(const db::DistributionRecord& record)
{
    state = record;
    if (!state.date.isValid())
        state.date = QDate::currentDate();
    roomChoice = -1;
    if (!record.roomIndex.isEmpty()) {
        // A room whose PCs have all gone stays the distribution's room.
        auto at = std::find(roomList.begin(), roomList.end(), record.roomIndex);
        if (at == roomList.end())
            at = roomList.insert(std::lower_bound(roomList.begin(), roomList.end(), record.roomIndex), record.roomIndex);
        roomChoice = int(at - roomList.begin());
    }
    classChoice = -1;
    if (!record.classIndex.isEmpty()) {
        auto at = std::find_if(classList.begin(), classList.end(),
            [&](const db::ClassRow& row) { return row.ident == record.classIndex; });
        if (at == classList.end())
            at = classList.insert(classList.end(), {record.classIndex, record.classSign});
        classChoice = int(at - classList.begin());
    }
}

QString TLessonExplorerLogic::instructionName() const
{
    return state.lesson.instruction.mid(LessonFolder::InstructionPrefix.size());
}

QString TLessonExplorerLogic::worksheetName() const
{
    return state.lesson.worksheet.mid(LessonFolder::WorksheetPrefix.size());
}

void TLessonExplorerLogic::setRoom(int index)
{
    if (index >= 0 && index < roomList.size())
        roomChoice = index;
}

void TLessonExplorerLogic::setClass(int index)
{
    if (index >= 0 && index < int(classList.size()))
        classChoice = index;
}

void TLessonExplorerLogic::setTime(int minutes)
{
    state.lesson.time = std::clamp(minutes, 0, MaxTime);
}

void TLessonExplorerLogic::setRestriction(std::size_t item, bool checked)
{
    if (item < restrictionChecks.size())
        restrictionChecks[item] = checked;
}

void TLessonExplorerLogic::setBrowserOption(std::size_t position, bool checked)
{
    if (position < optionChecks.size())
        optionChecks[position] = checked;
}

db::DistributionRecord TLessonExplorerLogic::toSave() const
{
    db::DistributionRecord d = state;
    d.lesson.changeStamp = db::currentStamp();
    d.lesson.restriction = QString::fromStdString(LessonRestrictionFlags::build(restrictionChecks));
    std::vector<LessonBrowserFlags::Component> boxes;
    for (std::size_t i = 0; i < optionChecks.size(); ++i)
        boxes.push_back({LessonBrowserFlags::FirstTag + int(i), true, optionChecks[i]});
    d.lesson.browser = QString::fromStdString(LessonBrowserFlags::build(boxes));
    d.roomSign = d.roomIndex = roomChoice < 0 ? QString() : roomList[roomChoice];
    const db::ClassRow chosen = classChoice < 0 ? db::ClassRow{} : classList[std::size_t(classChoice)];
    d.classSign = chosen.sign;
    d.classIndex = chosen.ident;
    if (editMode == 1) {
        d.lesson.ident = db::makeIdent();
        d.lesson.userId = main.SessionIdent();
        d.status = 0;
    }
    return d;
}

bool TLessonExplorerLogic::refuse(const QString& message)
{
    main.Prompt().error(message);
    return false;
}

bool TLessonExplorerLogic::Apply()
{
    using Step = db::DistributionWriteError::Step;
    const QString& mainDataFailed = editMode == 1 ? CreateFailed : UpdateFailed;
    const db::DistributionRecord d = toSave();
    try {
        db::Distributions distributions(main.Connection());
        if (editMode == 1)
            distributions.create(d);
        else if (!distributions.change(d))
            return refuse(mainDataFailed + DistributionGone);
    } catch (const db::DistributionWriteError& error) {
        switch (error.step()) {
        case Step::Distribution: return refuse(mainDataFailed + error.message());
        case Step::OldPupilRows: return refuse(error.message());
        case Step::NewPupilRows: return refuse(ClientFailed + error.message());
        }
        return false;
    } catch (const db::DatabaseError& error) {
        return refuse(mainDataFailed + error.message());
    }
    state = d;
    return true;
}

} // namespace varnel::master::lessons
