#pragma once
// The pupil editor without its window: mode 1 enters a pupil of a class, mode 2 changes one
// (also moves it to another class). The field "Name" (the family name) is stored in
// STD_FIRSTNAME, "Vorname" in STD_LASTNAME. Saving asks first, refuses an empty Name or Vorname,
// and tells the class list to read its pupils again. Main thread only.
#include "master/core/db/Classes.h"
#include "master/core/rooms/EditorMode.h"

#include <QObject>

#include <vector>

namespace varnel::master {
class TMainObject;
}

namespace varnel::master::rooms {

class TStudentEditLogic : public QObject, public EditorMode {
    Q_OBJECT

public:
    static inline const QString NameMissing = QStringLiteral("Der Name muss angegeben werden!");
    static inline const QString VornameMissing = QStringLiteral("Der Vorname muss angegeben werden!");
    enum class Field { Name, Vorname };

    explicit TStudentEditLogic(TMainObject& main, QObject* parent = nullptr) : QObject(parent), main(main) {}

    // Opening: `FillClassBox` with the class given, then in mode 2 the pupil; not changed then.
    void open(int mode, const QString& pupilIdent, const QString& classIdent);
    // `FillClassBox`: the classes by name, the class given at opening chosen, Name and Vorname empty.
    void FillClassBox();

    const std::vector<db::ClassRow>& classes() const { return classList; }
    // The chosen class's ident (empty without classes).
    const QString& classIdent() const { return chosenClass; }
    const QString& pupilIdent() const { return ident; }
    const QString& name() const { return pupilName; }
    const QString& vorname() const { return pupilVorname; }
    Field focus() const { return focusField; }

    void setName(const QString& text);
    void setVorname(const QString& text);
    // A click on the class box marks the editor changed.
    void chooseClass(const QString& classIdent);

    // `SavePupil`: true when the editor may go on.
    bool SavePupil(EditorDialog::Saving saving = EditorDialog::Saving::Leave);
    bool Close() { return SavePupil(); }
    bool New();
    bool Save() { return SavePupil(EditorDialog::Saving::Store); }

signals:
    // A save stored the pupil: the class list reads its pupils again.
    void pupilsChanged();

private:
    bool refuse(const QString& message, Field field);

    TMainObject& main;
    QString ident;
    QString openedClass;
    QString chosenClass;
    QString pupilName;
    QString pupilVorname;
    std::vector<db::ClassRow> classList;
    Field focusField = Field::Name;
};

} // namespace varnel::master::rooms
