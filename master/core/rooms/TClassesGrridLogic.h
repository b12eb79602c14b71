#pragma once
// The class list without its window: the classes in one own data grid (layout "ClassMain"), the
// pupils of the current class in a second one ("StudentMain"), both of the module "Extended".
// Adding and changing ask the window for the class or pupil editor; deleting a class with pupils
// asks it for the class delete dialog. Main thread only.
#include "master/core/admin/TZEMADODBGridLogic.h"

#include <QObject>

namespace varnel::master {
class TMainObject;
}

namespace varnel::master::rooms {

class TClassesGrridLogic : public QObject {
    Q_OBJECT

public:
    static inline const QString ModulName = QStringLiteral("Extended");
    static inline const QString ClassLayout = QStringLiteral("ClassMain");
    static inline const QString PupilLayout = QStringLiteral("StudentMain");
    static inline const QString ClassKey = QStringLiteral("LCS_LFDNR");
    static inline const QString PupilKey = QStringLiteral("STD_LFDNR");
    static inline const QString DeleteClassQuestion = QStringLiteral("Wollen Sie die Klasse löschen?");
    static inline const QString DeletePupilQuestion = QStringLiteral("Wollen Sie den Schüler löschen?");
    static inline const QString NoClassYet = QStringLiteral("Legen Sie zuerst eine Klasse an!");

    TClassesGrridLogic(TMainObject& main, admin::TZEMADODBGridLogic& classGrid, admin::TZEMADODBGridLogic& pupilGrid,
        QObject* parent = nullptr);

    QString classOf(int classRow) const;
    QString pupilOf(int pupilRow) const;

    // `RefreshClasses` and `RefreshPupils` (the pupils of `classIdent`): the row to show as
    // current, the remembered one or else the first (-1 for an empty list).
    int RefreshClasses(const QString& currentClass);
    int RefreshPupils(const QString& classIdent, const QString& currentPupil);

    // The buttons, popup commands and double clicks, with the current rows of both grids.
    void NewClass();
    void EditClass(int classRow);
    // True when the class list is to be read again.
    bool DeleteClass(int classRow, int pupilRow);
    void NewPupil(int classRow);
    void EditPupil(int classRow, int pupilRow);
    bool DeletePupil(int pupilRow);

signals:
    void classEditorRequested(int mode, const QString& classIdent);
    void pupilEditorRequested(int mode, const QString& pupilIdent, const QString& classIdent);
    void classDeleteRequested(const QString& classIdent);

private:
    TMainObject& main;
    admin::TZEMADODBGridLogic& classes;
    admin::TZEMADODBGridLogic& pupils;
};

} // namespace varnel::master::rooms
