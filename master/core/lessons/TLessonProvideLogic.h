#pragma once
// The lesson view ("Durchführung") without its window: the signed-in teacher's subject areas,
// lessons, distributions and pupil PCs as one tree in tree order, the menu each row offers, and
// the commands on it: sending a distribution's package, collecting and releasing the pupils' work,
// and following the pupils' sign-ins, LESSON and WORKRESULT lines, whose results it stores in the
// distribution's results folder.
//
// It lives as long as the program and is loaded once the master has started, so the pupils' lines
// are followed also while the lesson window is closed and after a restart. A line changes only
// rows whose PC signed in from the line's sender. Everything reaches the PCs through the shared
// command queue and nothing waits: the package is compressed on a worker thread and sent once to
// all PCs side by side. A result is written to its file as it arrives (in the results' part folder
// until it is complete) and must come at the minimum rate of every transfer from a PC; the result
// fetches have a lane of the queue to themselves, so a slow PC holds up no command to another.
// Main thread only.
#include "master/core/lessons/LessonTreeRow.h"
#include "master/core/net/CommandRequest.h"
#include "master/core/net/MinimumRate.h"

#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>
#include <QThreadPool>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace varnel::master {
class TMainObject;
}

namespace varnel::master::db {
struct ViewedDistribution;
}

namespace varnel::master::lessons {

struct LessonPackageResult;

class TLessonProvideLogic : public QObject {
    Q_OBJECT

public:
    static inline const QString CollectAllQuestion = QStringLiteral("Wollen Sie wirklich alle Ergebnisse einsammeln?");
    static inline const QString CollectOneQuestion =
        QStringLiteral("Wollen Sie wirklich die Ergebnisse aller markierten Clients einsammeln?");
    static inline const QString ReleaseQuestion = QStringLiteral("Wollen Sie das Dokument erneut zur Bearbeitung freigeben?");
    static inline const QString UnreachableMessage = QStringLiteral("Der Client ist nicht erreichbar. Befehl nicht ausführbar!");
    // "Aufgabe verteilen" to PCs whose results are stored already; "%1": how many.
    static inline const QString ResendQuestion = QStringLiteral(
        "Von %1 PC(s) dieser Verteilung ist bereits ein Ergebnis eingesammelt. Diese Ergebnisse bleiben erhalten: Ein "
        "erneut abgegebenes Ergebnis wird daneben mit fortlaufender Nummer gespeichert (etwa \"Vorname_Name_Aufgabe "
        "(2).doc\").\r\rWollen Sie die Aufgabe erneut verteilen?");
    // Shown in "Aufgabe" for a pupil who handed in but whose result could not be fetched.
    static inline const QString NoResultText = QStringLiteral("fertig - kein Ergebnis");

    static constexpr int ConnectTimeoutMs = 1000;

    // Which items of the menu, and which buttons, the focused row offers.
    struct Menu {
        bool newDistribution = false;    // "Neue Verteilung erstellen", button "Neuanlage"
        bool editDistribution = false;   // "Verteilung bearbeiten", button "Ändern"
        bool deleteDistribution = false; // "Verteilung löschen", button "Löschen"
        bool sendLesson = false;         // "Aufgabe verteilen"
        bool collect = false;            // "Aufgabe einsammeln"
        bool releaseAgain = false;       // "Erneut freigeben"
        bool results = false;            // "Ergebnisse"
        bool extended = false;           // "Erweitert"
        bool operator==(const Menu&) const = default;
    };

    // `EditDistribution` of the distribution dialog: mode 1 new (no distribution ident), 2 edit;
    // true when it saved and closed with OK.
    using DistributionEditor =
        std::function<bool(int mode, const QString& distributionIdent, const QString& lessonIdent)>;

    explicit TLessonProvideLogic(TMainObject& main, QObject* parent = nullptr);
    ~TLessonProvideLogic() override;

    void setDistributionEditor(DistributionEditor editor) { editDistribution = std::move(editor); }
    // How slowly a result may come before it is given up (the default MinimumRate unless a test
    // sets another).
    void setResultMinimumRate(net::MinimumRate rate) { resultRate = rate; }

    // The rows in tree order: each subject area, then its lessons, each followed by its
    // distributions, each followed by its pupil PCs.
    const std::vector<LessonTreeRow>& rows() const { return tree; }
    // The row at a position in tree order, or null.
    const LessonTreeRow* row(int position) const;
    // The distribution row a row stands for (itself, or a pupil row's parent); -1 for other rows.
    int distributionOf(int position) const;
    // The lesson row above a distribution or pupil row (a lesson row is its own); -1 for other rows.
    int lessonOf(int position) const;

    // The position the view returns to after a reload.
    int rememberedPosition() const { return remembered; }
    void rememberPosition(int position) { remembered = position; }

    static Menu UpdateLessonMenu(const LessonTreeRow* focused);
    // "Angemeldet": the family name, ", " and the first name, as the pupil's line gives them and
    // after a reload alike (the first name is stored as LEC_FIRSTNAME, the family name as
    // LEC_LASTNAME).
    static QString StudentText(const QString& firstName, const QString& lastName);
    // A distribution's row: date, class and room joined by " - ". Where the class or the room is
    // empty, the date carries the time the distribution was made (LES_CHANGESTAMP) and the empty
    // part is named, so two distributions of one day read apart.
    static QString DistributionCaption(const db::ViewedDistribution& distribution);
    static inline const QString NoClassText = QStringLiteral("ohne Klasse");
    static inline const QString NoRoomText = QStringLiteral("ohne Raum");
    static QString workText(WorkState state);
    static QString connectText(ConnectState state);
    // The text of the row's "Aufgabe": its work state, or NoResultText for a pupil who handed in
    // and whose result is not stored.
    QString workTextOf(const LessonTreeRow& row) const;
    bool resultMissing(const LessonTreeRow& row) const { return missingResults.contains(row.ident); }
    // Whether a result of the pupil row is stored in the results folder.
    bool hasStoredResult(const LessonTreeRow& row) const { return storedResults.contains(row.ident); }

    // The master has started: clears what a crash left of results being written, then
    // ReloadLessonView.
    void Start();
    // The view's page is shown: the remembered position becomes 0, then ReloadLessonView.
    void OpenLessonView();
    // LoadLessonTree, then treeReloaded (the view returns to the remembered position).
    void ReloadLessonView();
    // Reads the tree from the database; a database error is shown and leaves the tree empty.
    void LoadLessonTree();

    // The commands of the menu on the row at `focused` (-1 for none).
    void SendLesson(int focused);
    void CollectResults(int focused);
    void ReleaseAgain(int focused);
    // The distribution dialog for a new distribution of the row's lesson, or to edit the row's
    // distribution; a reload when it closed with OK.
    void NewDistribution(int focused);
    void EditDistribution(int focused);

    // What the request workers report.
    void MarkOnline(const net::CommandRequest& login);
    void MarkOffline(const QString& address);
    void MarkWorking(const net::CommandRequest& lesson);
    void FetchWorkResult(const net::CommandRequest& workResult);

    // Packages, lines and results still on their way.
    int pendingTransfers() const { return inFlight; }

signals:
    void treeReloaded();
    // The texts or states of the row at this position changed.
    void rowChanged(int position);
    // A send to the PCs of one command has completed: how many took the package.
    void packageSent(int delivered);
    // A pupil's result was stored as this file, or could not be fetched.
    void resultStored(const QString& rowIdent, const QString& file);
    void resultNotStored(const QString& rowIdent);
    // No package, line or result is on its way any more.
    void transfersDone();

private:
    // A pupil row as the commands that outlive a reload find it again.
    struct PupilKey {
        QString ident;
        QString distributionIdent;
        QString address;
        QString sign;
    };
    // The items of a LESSON or WORKRESULT line.
    struct PupilLine {
        QString className, lastName, firstName, distributionIdent, clientSign, sender;
    };

    void loadTree();
    std::vector<int> pupilRowsFor(int focused) const;
    std::optional<PupilLine> readPupilLine(const net::CommandRequest& request) const;
    std::vector<int> matchingRows(const PupilLine& line) const;
    // Sets the work state of the matching rows and records the line; the positions changed.
    std::vector<int> recordPupilLine(const PupilLine& line, WorkState state);
    int find(const PupilKey& key) const;
    void setWork(const PupilKey& key, WorkState state);
    PupilKey keyOf(int position) const;
    void deliverPackage(
        const LessonPackageResult& built, const std::shared_ptr<const std::string>& framed, const std::vector<PupilKey>& to);
    void fetchResult(const PupilKey& pupil);
    void resultStoredAs(const PupilKey& pupil, const QString& name, const QString& file);
    void resultMissed(const PupilKey& pupil);
    void sendLine(const PupilKey& pupil, const char* line, std::function<void(bool sent)> done = {});
    void started();
    void finished();

    TMainObject& main;
    DistributionEditor editDistribution;
    std::vector<LessonTreeRow> tree;
    QSet<QString> missingResults; // pupil rows (LEC_IDENT) that handed in without a stored result
    QSet<QString> storedResults;  // pupil rows (LEC_IDENT) whose last result is stored
    int remembered = 0;
    int inFlight = 0;
    net::MinimumRate resultRate;
    // Compresses packages off the main thread, one at a time; destroyed (and waited for) first.
    QThreadPool packer;
};

} // namespace varnel::master::lessons
