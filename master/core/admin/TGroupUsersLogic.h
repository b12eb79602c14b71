#pragma once
// The client assignment dialog without its window ("Gruppen verwalten", "Clients zur Gruppe"):
// which registered pupil PCs a restriction profile controls. The list is filled once, when the
// dialog opens, so a message box never throws away the teacher's ticks; "Speichern" replaces the
// profile's pupil PCs in one transaction, and a failed store keeps the old ones and the dialog
// open. Main thread only.
#include <QString>

#include <vector>

namespace varnel::master {
class TMainObject;
}

namespace varnel::master::admin {

class TGroupUsersLogic {
public:
    static inline const QString HelpTopic = QStringLiteral("benutzerverwaltung");

    // One row of the tree list `Tree`.
    struct Row {
        bool assigned = false; // "Zugewiesen"
        QString room;          // "Programmgruppe": RGC_ROOM
        QString sign;          // "Verfügbare Clients": RGC_SIGN
        QString clientIdent;   // hidden: RGC_IDENT
    };

    explicit TGroupUsersLogic(TMainObject& main) : main(main) {}

    // Every registered PC, by room and name, ticked when it belongs to the profile.
    void open(const QString& profileIdent);
    const std::vector<Row>& rows() const { return list; }
    void setAssigned(int row, bool on);
    // "Speichern": true when stored and the dialog closes.
    bool Save();

private:
    TMainObject& main;
    QString profile;
    std::vector<Row> list;
};

} // namespace varnel::master::admin
