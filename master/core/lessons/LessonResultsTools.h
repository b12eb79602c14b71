#pragma once
// The lesson view's commands on results and its tools for one pupil PC. "Dokument öffnen" opens a
// pupil's result in the desktop's application for its type, when the worksheet's extension is one
// of the Office, OpenDocument or picture types; "Exportieren" copies a distribution's results
// below a folder the teacher chooses, naming every file it could not copy; "Verteilung löschen"
// deletes a distribution's rows in one transaction, then the files of its results folder and the
// folders left empty, never above the teacher's "LessonResults" folder; "Erweitert" reaches the
// snapshot, VNC window, message dialog, seat plan and running applications of the row's PC through
// the openers the windows register on the central object, and only for a PC that is connected.
// Main thread only; nothing waits on the network.
#include "master/core/lessons/LessonTreeRow.h"

#include <QObject>
#include <QString>
#include <QStringList>

namespace varnel {
class DocumentOpener;
}

namespace varnel::master {
class TMainObject;
}

namespace varnel::master::lessons {

class LessonResultsTools : public QObject {
    Q_OBJECT

public:
    static inline const QString NoDocumentMessage = QStringLiteral("Es wurde kein Dokument zum Öffnen gefunden.");
    static inline const QString NoApplicationMessage =
        QStringLiteral("Es wurde keine passende Anwendung zum Öffnen des Dokumentes gefunden.");
    static inline const QString ExportFolderTitle = QStringLiteral("Geben Sie das Zielverzeichnis für die Daten an: ");
    static inline const QString DeleteQuestion =
        QStringLiteral("Wollen Sie die Verteilung mit allen eventuellen Ergebnissen löschen?");

    LessonResultsTools(TMainObject& main, DocumentOpener& opener, QObject* parent = nullptr);

    // "Export erfolgreich nach \r" + target + "\r" + " ausgeführt."
    static QString ExportDoneMessage(const QString& target);
    // The files an export could not copy, one a line.
    static QString ExportFailedMessage(const QString& target, const QStringList& files);
    // Whether a result whose worksheet has this extension (".DOC", ".png"; case does not matter)
    // is opened: the Office types, their OpenDocument kin and the picture types.
    static bool OpensExtension(const QString& extension);

    // Whether `tool` acts on `row` now: results and deleting on distribution and pupil rows; the
    // tools of "Erweitert" on a pupil row whose PC is connected, once their window has registered.
    bool isAvailable(LessonTool tool, const LessonTreeRow& row) const;

public slots:
    // Carries out `tool` for `row` (the lesson view's toolRequested); does nothing where
    // isAvailable says no.
    void run(varnel::master::lessons::LessonTool tool, const varnel::master::lessons::LessonTreeRow& row);
    // "Exportieren" once the teacher has chosen `folder` for the distribution `distributionIdent`.
    void ExportTo(const QString& distributionIdent, const QString& folder);

signals:
    // Ask the teacher for the export's folder (a folder dialog titled ExportFolderTitle); the
    // answer comes back as ExportTo.
    void exportFolderRequested(const QString& distributionIdent);
    // A distribution was deleted: the lesson view loads its tree again (ReloadLessonView).
    void lessonViewChanged();

private:
    void OpenDocument(const LessonTreeRow& row);
    void DeleteDistribution(const LessonTreeRow& row);
    void RequestSnapshot(const LessonTreeRow& row);

    TMainObject& main;
    DocumentOpener& opener;
};

} // namespace varnel::master::lessons
