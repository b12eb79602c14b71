#pragma once
// The class editor without its window: mode 1 enters a new class, mode 2 renames one. Saving asks
// first, refuses an empty name, and tells the class list to read its classes again. Main thread
// only.
#include "master/core/rooms/EditorMode.h"

#include <QObject>

namespace varnel::master {
class TMainObject;
}

namespace varnel::master::rooms {

class TClassEditLogic : public QObject, public EditorMode {
    Q_OBJECT

public:
    static inline const QString NameMissing = QStringLiteral("Die Klassenbezeichnung muss angegeben werden!");

    explicit TClassEditLogic(TMainObject& main, QObject* parent = nullptr) : QObject(parent), main(main) {}

    // Opening: the mode, the class (mode 2 loads its name); not changed then.
    void open(int mode, const QString& classIdent);
    const QString& classIdent() const { return ident; }
    const QString& name() const { return className; }
    void setName(const QString& text);

    // `SaveClass`: true when the editor may go on.
    bool SaveClass(EditorDialog::Saving saving = EditorDialog::Saving::Leave);
    bool Close() { return SaveClass(); }
    bool New();
    bool Save() { return SaveClass(EditorDialog::Saving::Store); }

signals:
    // A save stored the class: the class list reads its classes again.
    void classesChanged();

private:
    TMainObject& main;
    QString ident;
    QString className;
};

} // namespace varnel::master::rooms
