#pragma once
// Printing a grid: its rows are exported as the Excel workbook "PrintOut.XLS" in the data folder,
// which is then opened with the desktop's default application for it (LibreOffice Calc), where the
// teacher prints. While that file is open there (its lock file ".~lock.PrintOut.XLS#" lies beside
// it) nothing is written and the teacher is told.
#include "master/core/UserPrompt.h"

#include "platform/ProgramStarter.h"

#include <QString>

namespace varnel::master::admin {

class GridModel;

class GridPrinter {
public:
    static inline const QString PrintFileName = QStringLiteral("PrintOut.XLS");
    // The spreadsheet program here is LibreOffice Calc: the messages name it, not Excel.
    static inline const QString ExportFailedMessage =
        QStringLiteral("Fehler bei der Erstellung der Übergabedatei!\rÜberprüfen Sie, ob die Datei nicht durch LibreOffice "
                       "Calc geöffnet ist!\rOriginalfehlermeldung war : \r");
    static inline const QString OpenFailedMessage =
        QStringLiteral("Fehler bei der Datenübergabe zu LibreOffice Calc!\rÜberprüfen Sie, ob LibreOffice Calc richtig "
                       "installiert ist!\rOriginalfehlermeldung war : \r");

    GridPrinter(ProgramStarter& starter, UserPrompt& prompt) : starter(starter), prompt(prompt) {}

    // True when the file was written and handed to the spreadsheet program.
    bool Print(const GridModel& model, const QString& dataPath);

    static QString printFile(const QString& dataPath);
    static QString lockFile(const QString& dataPath);

private:
    ProgramStarter& starter;
    UserPrompt& prompt;
};

} // namespace varnel::master::admin
