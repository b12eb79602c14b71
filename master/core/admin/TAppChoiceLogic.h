#pragma once
// The program choice dialog without its window ("Registrierte Programme", "Registrierte
// Programmsuchwege"): the programs of a profile's room, from the room's program tree
// "<room>.prg" (a stream container with the tree "TREE" and the icons "0", "1", ...), ticked when
// the profile's start menu holds them. Only shortcuts (rows without children) can be ticked.
// "Übernehmen" builds every start-menu row first and then replaces the profile's programs in one
// transaction, so an error keeps the old programs. Main thread only.
#include "master/core/admin/IconConverter.h"
#include "master/core/db/Records.h"

#include "common/TreeList.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <vector>

namespace varnel::master {
class TMainObject;
}

namespace varnel::master::admin {

class TAppChoiceLogic {
public:
    // The values of a tree row (ShortcutTree): name, "OK" (the loaded row holds the shortcut's
    // target there, which counts as not ticked), the shortcut file's full path, the node ident and
    // the image index.
    enum Value { NameValue = 0, OkValue = 1, LinkValue = 2, NodeValue = 3, ImageValue = 4 };
    static inline const QString Checked = QStringLiteral("True");
    static inline const QString Unchecked = QStringLiteral("False");
    // Said in place of the tree when the room has none yet; "%1" the room.
    static inline const QString NoTreeText = QStringLiteral(
        "Für den Raum \"%1\" liegt noch keine Programmliste vor.\n"
        "Ein Administrator holt sie unter \"Clients\": einen angemeldeten PC dieses Raums wählen und "
        "\"Programme\" drücken. Danach können hier die Programme des Startmenüs gewählt werden.");

    TAppChoiceLogic(TMainObject& main, const IconConverter& icons) : main(main), converter(icons) {}

    // Loads the room's tree, its icons and the profile's ticks; errors are shown, and what was
    // loaded up to the error stays (a file whose room name is refused: nothing). A room whose PCs
    // have not sent their programs yet has no tree: nothing is shown as an error, and noTreeHint
    // says how to get one.
    void open(const db::TRoule& roule);
    // NoTreeText for the room while it has no program tree; empty once it has one.
    const QString& noTreeHint() const { return missingTree; }
    QString groupLabel() const { return QStringLiteral("Gruppe: ") + record.ROL_INDEX_GROUP; }
    QString ruleLabel() const { return QStringLiteral("Regel: ") + record.ROL_SIGN1; }

    // The rows depth first (a row, its children, then its next sibling); texts in UTF-8.
    int rowCount() const { return int(order.size()); }
    const TreeNode& row(int index) const { return *order.at(std::size_t(index)).node; }
    int parentOf(int index) const { return order.at(std::size_t(index)).parent; }
    int depthOf(int index) const { return order.at(std::size_t(index)).depth; }
    QString value(int index, int column) const;
    bool isChecked(int index) const { return value(index, OkValue) == Checked; }
    bool canCheck(int index) const { return row(index).children.empty(); }
    void setChecked(int index, bool on);
    // The icons of the room's tree as ICO bytes, by image index.
    const QList<QByteArray>& icons() const { return iconList; }

    // "Übernehmen": true when stored and the dialog closes.
    bool Apply();

private:
    struct Entry {
        TreeNode* node;
        int parent;
        int depth;
    };
    void load();
    void index(TreeNode& node, int parent, int depth);

    TMainObject& main;
    const IconConverter& converter;
    db::TRoule record;
    TreeList tree;
    std::vector<Entry> order;
    QList<QByteArray> iconList;
    QString missingTree;
};

} // namespace varnel::master::admin
