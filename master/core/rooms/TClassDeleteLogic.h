#pragma once
// The class delete dialog without its window, for a class that still has pupils: its pupils are
// deleted with it, or moved to another class first ("Schüler umsetzen in Klasse", offered while
// another class exists). Everything happens in one transaction. Main thread only.
#include "master/core/db/Classes.h"

#include <QString>

#include <vector>

namespace varnel::master {
class TMainObject;
}

namespace varnel::master::rooms {

class TClassDeleteLogic {
public:
    static inline const QString Question = QStringLiteral("Gewünschte Änderung jetzt ausführen?");
    static inline const QString Intro = QStringLiteral("Sie wollen die Klasse löschen: ");

    explicit TClassDeleteLogic(TMainObject& main) : main(main) {}

    // `PrepareClassDelete`: the class's name, the other classes by name (the first chosen);
    // moving is chosen and offered when there is another class, else deleting.
    void open(const QString& classIdent);

    const QString& className() const { return name; }
    const std::vector<db::ClassRow>& otherClasses() const { return others; }
    bool canMove() const { return !others.empty(); }
    bool movePupils = true;
    QString targetClass;

    // "Ausführen": asks, then deletes or moves the pupils and deletes the class. True when done.
    bool Execute();

private:
    TMainObject& main;
    QString ident;
    QString name;
    std::vector<db::ClassRow> others;
};

} // namespace varnel::master::rooms
