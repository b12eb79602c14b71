#pragma once
// The distribution dialog ("Aufgabenverteilung") without its window: one lesson handed to one room
// and one class on one date. Mode 1 makes a new distribution from the lesson as it is now; mode 2
// edits a distribution, which keeps its own copy of the lesson. The teacher may change the date,
// room, class, working time, switches, start address, restrictions and browser options; the
// documents, programs and result path stay as the lesson had them when it was handed out.
//
// "Übernehmen" saves the distribution and its pupil rows in one transaction (see Distributions):
// a refused write keeps nothing of the save, says which write failed and leaves the dialog open.
// The distribution's own room and class stay in the lists even when no registered PC or class row
// holds them any more, so a save without a change never moves a distribution. Main thread only.
#include "master/core/db/Classes.h"
#include "master/core/db/Distributions.h"
#include "master/core/lessons/LessonSwitch.h"

#include "common/LessonFlags.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <array>
#include <vector>

namespace varnel::master {
class TMainObject;
}

namespace varnel::master::lessons {

class TLessonExplorerLogic {
public:
    static inline const QString NewHeader = QStringLiteral("Neuanlage...  ");
    static inline const QString ChangeHeader = QStringLiteral("Ändern...  ");
    static inline const QString CreateFailed = QStringLiteral("Error create maindata : \r");
    static inline const QString UpdateFailed = QStringLiteral("Error update maindata : \r");
    static inline const QString ClientFailed = QStringLiteral("Error create client: \r");
    static inline const QString DistributionGone = QStringLiteral("Die Verteilung existiert nicht mehr.");
    static constexpr int MaxTime = 9999;

    // The eight check boxes, each for its logical column.
    using Box = LessonSwitch;

    explicit TLessonExplorerLogic(TMainObject& main);

    // Opening (`EditDistribution`): mode 1 a new distribution of the lesson (the distribution ident
    // is not used), mode 2 the distribution of that ident, made from that lesson.
    void open(int mode, const QString& distributionIdent, const QString& lessonIdent);

    int mode() const { return editMode; }
    QString header() const { return editMode == 2 ? ChangeHeader : NewHeader; }
    // The distribution's ident: the one edited, or the new one after a save in mode 1.
    const QString& distributionIdent() const { return state.lesson.ident; }

    QDate date() const { return state.date; }                              // ExplorDate
    const QStringList& rooms() const { return roomList; }                   // RoomBox
    int roomIndex() const { return roomChoice; }                            // -1: no room
    const std::vector<db::ClassRow>& classes() const { return classList; } // ClassBox
    int classIndex() const { return classChoice; }                          // -1: no class
    int time() const { return state.lesson.time; }                          // TimeEdit
    bool box(Box which) const { return state.lesson.*switchColumn(which); }
    QString instructionName() const; // Label12: the instruction sheet without "Lesson_"
    QString worksheetName() const;   // Label13: the worksheet without "Template_"
    const QString& openProg() const { return state.lesson.openProg; }         // Label14
    const QString& freeTemplate() const { return state.lesson.freeTemplate; } // Label9
    const QString& url() const { return state.lesson.url; }                   // Edit5
    const std::vector<bool>& restrictions() const { return restrictionChecks; } // F1Box
    const std::array<bool, LessonBrowserFlags::OptionCount>& browserOptions() const { return optionChecks; }
    const std::vector<db::LessonProgramRow>& programs() const { return lessonPrograms; } // Tree

    void setDate(const QDate& date) { state.date = date; }
    void setRoom(int index);
    void setClass(int index);
    void setTime(int minutes);
    void setBox(Box which, bool checked) { state.lesson.*switchColumn(which) = checked; }
    void setUrl(const QString& text) { state.lesson.url = text; }
    void setRestriction(std::size_t item, bool checked);
    void setBrowserOption(std::size_t position, bool checked);

    // "Übernehmen": true when the distribution and its pupil rows are stored; the dialog then
    // closes with OK. On false the teacher has been told why and nothing was stored.
    bool Apply();

private:
    void fillLists();
    void takeOver(const db::DistributionRecord& record);
    void choose(const QString& room, const db::ClassRow& schoolClass);
    db::DistributionRecord toSave() const;
    bool refuse(const QString& message);

    TMainObject& main;
    int editMode = 1;
    db::DistributionRecord state;
    QStringList roomList;
    int roomChoice = -1;
    std::vector<db::ClassRow> classList;
    int classChoice = -1;
    std::vector<bool> restrictionChecks;
    std::array<bool, LessonBrowserFlags::OptionCount> optionChecks{};
    std::vector<db::LessonProgramRow> lessonPrograms;
};

} // namespace varnel::master::lessons
