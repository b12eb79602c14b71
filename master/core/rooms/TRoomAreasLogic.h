#pragma once
// The room list without its window: the rooms in the own data grid (layout "RoomsMain" of the
// module "Extended"), "Neuanlage" and "Ändern" ask the window for the room editor, "Löschen"
// removes a room with its ".rom" file (its seat plans stay). Main thread only.
#include "master/core/admin/TZEMADODBGridLogic.h"

#include <QObject>

namespace varnel::master {
class TMainObject;
}

namespace varnel::master::rooms {

class TRoomAreasLogic : public QObject {
    Q_OBJECT

public:
    static inline const QString IdentName = QStringLiteral("RoomsMain");
    static inline const QString ModulName = QStringLiteral("Extended");
    static inline const QString KeyField = QStringLiteral("ROM_LFDNR");
    static inline const QString DeleteQuestion = QStringLiteral("Wollen Sie die Raumaufteilung wirklich löschen?");

    // Sets the grid's login name, data folder and module word.
    TRoomAreasLogic(TMainObject& main, admin::TZEMADODBGridLogic& grid, QObject* parent = nullptr);

    QString identOf(int row) const;

    // `RefreshRooms`: reads the list again and returns the row to show as current: the row of
    // `currentIdent`, else the first (-1 for an empty list).
    int RefreshRooms(const QString& currentIdent);
    // "Neuanlage", "Ändern", and the double click (a change with a room, else a new one).
    void New();
    void Edit(int row);
    void EditOrNew(int row);
    // "Löschen": asks, then deletes the room's file and its row. True when the row went.
    bool Delete(int row);

signals:
    // Open the room editor in mode 1 (new) or 2 (change the room of `ident`).
    void roomEditorRequested(int mode, const QString& ident);

private:
    TMainObject& main;
    admin::TZEMADODBGridLogic& grid;
};

} // namespace varnel::master::rooms
