#pragma once
// One row of the lesson view's tree: a subject area, a lesson, a distribution or a pupil PC of a
// distribution, with the texts and states the view shows and the keys its commands need.
#include <QString>

namespace varnel::master::lessons {

enum class LessonRowLevel { SubjectArea = 0, Lesson = 1, Distribution = 2, PupilPc = 3 };

// Work state of a pupil row ("Aufgabe"); only Untouched, Working and Finished are stored.
enum class WorkState { Untouched = 0, Sent = 1, Working = 2, Finished = 3, Unknown = 4 };

// Connection state of a pupil row ("Status"); Working and Unknown are shown but never set.
enum class ConnectState { Offline = 0, Connected = 1, Working = 2, Unknown = 3 };

struct LessonTreeRow {
    LessonRowLevel level = LessonRowLevel::SubjectArea;
    QString sign;        // the shown text; for a pupil row the PC's name (RGC_SIGN)
    QString ident;       // THT_IDENT, LES_IDENT of LESSONS or LESSONEXPLOR, or LEC_IDENT
    QString parentIdent; // the ident of the row above; empty for a subject area
    QString student;     // pupil rows: the pupil's names as shown under "Angemeldet"
    WorkState work = WorkState::Untouched;
    ConnectState connection = ConnectState::Offline;
    QString connectIp;   // pupil rows: the PC's address while it is signed in, else empty
    QString roomId, roomSign, classId, classSign; // distribution and pupil rows

    bool isPupil() const { return level == LessonRowLevel::PupilPc; }
    bool isOnline() const { return isPupil() && !connectIp.isEmpty(); }
};

// The commands of the view's menu that work on results and reach the tools for one pupil PC.
enum class LessonTool {
    OpenDocument,       // "Ergebnisse" > "Dokument öffnen"
    ExportResults,      // "Ergebnisse" > "Exportieren"
    DeleteDistribution, // "Verteilung löschen"
    Snapshot,           // "Erweitert" > "Bildschirmschnappschuss"
    RemoteControl,      // "Erweitert" > "Fernsteuerung"
    Message,            // "Erweitert" > "Mitteilung"
    SeatPlan,           // "Erweitert" > "Sitzplan"
    RunningApps,        // "Erweitert" > "Laufende Anwendungen"
};

} // namespace varnel::master::lessons
