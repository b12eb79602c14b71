#include "master/core/admin/TAppChoiceLogic.h"

#include "master/core/Logging.h"
#include "master/core/TMainObject.h"
#include "master/core/db/ProfileLists.h"
#include "master/core/server/ProgramTreeFile.h"

#include "common/Cp1252.h"
#include "common/DocumentLimits.h"
#include "common/TKvStreams.h"
#include "common/TreeListStream.h"

#include <QFile>
#include <QFileInfo>

#include <stdexcept>
#include <string>

namespace varnel::master::admin {

namespace {

// The tree's texts arrive in the Windows code page; the dialog and the tables hold UTF-8.
void toUtf8(TreeNode& node)
{
    for (std::string& text : node.values)
        text = cp1252ToUtf8(text);
    for (TreeNode& child : node.children)
        toUtf8(child);
}

} // namespace

void TAppChoiceLogic::open(const db::TRoule& roule)
{
    record = roule;
    tree.clear();
    order.clear();
    iconList.clear();
    missingTree.clear();
    try {
        load();
    } catch (const std::exception& error) {
        main.Prompt().error(QString::fromStdString(error.what()));
    }
    for (TreeNode& node : tree.rows)
        toUtf8(node);
    for (TreeNode& node : tree.rows)
        index(node, -1, 0);
    try {
        const QSet<QString> chosen = db::ProfileLists(main.Connection()).chosenTreeNodes(record.ROL_IDENT);
        for (int i = 0; i < rowCount(); ++i)
            if (chosen.contains(value(i, NodeValue)))
                order[std::size_t(i)].node->setValue(OkValue, Checked.toStdString());
    } catch (const db::DatabaseError& error) {
        main.Prompt().error(error.message());
    }
}

void TAppChoiceLogic::load()
{
    const QString room = record.ROL_INDEX_GROUP.trimmed();
    const QString path = ProgramTreeFile::path(main.DataBaseDir, room);
    if (path.isEmpty())
        throw std::runtime_error(
            QStringLiteral("Datei \"%1%2\" kann nicht geöffnet werden").arg(room, ProgramTreeFile::Extension).toStdString());
    if (!QFileInfo::exists(path)) {
        missingTree = NoTreeText.arg(room);
        return;
    }
    TKvStreams container;
    container.SetReadLimits(limits::ProgramTree);
    container.LoadFromFile(QFile::encodeName(path).toStdString());
    for (std::size_t k = 0; k < container.Count(); ++k) {
        std::string picture;
        container.GetStream(std::to_string(k), picture);
        if (picture.empty())
            break;
        const QByteArray ico = converter.toIco(QByteArray::fromStdString(picture));
        if (ico.isEmpty())
            break;
        iconList.append(ico);
    }
    std::string treeBytes;
    container.GetStream("TREE", treeBytes);
    TreeListStream::ReadOptions options;
    options.limits = limits::ShortcutTree;
    TreeListStream::read(treeBytes, tree, options);
}

void TAppChoiceLogic::index(TreeNode& node, int parent, int depth)
{
    order.push_back({&node, parent, depth});
    const int self = int(order.size()) - 1;
    for (TreeNode& child : node.children)
        index(child, self, depth + 1);
}

QString TAppChoiceLogic::value(int index, int column) const
{
    return QString::fromStdString(row(index).value(std::size_t(column)));
}

void TAppChoiceLogic::setChecked(int index, bool on)
{
    if (index < 0 || index >= rowCount() || !canCheck(index))
        return;
    order[std::size_t(index)].node->setValue(OkValue, (on ? Checked : Unchecked).toStdString());
}

bool TAppChoiceLogic::Apply()
{
    std::vector<db::ProfileMenuProgram> programs;
    for (int i = 0; i < rowCount(); ++i) {
        if (!isChecked(i))
            continue;
        bool isNumber = false;
        const int image = value(i, ImageValue).trimmed().toInt(&isNumber, 10);
        if (!isNumber) {
            main.Prompt().error(QStringLiteral("'%1' ist kein gültiger Integerwert").arg(value(i, ImageValue)));
            return false;
        }
        // An image index beyond the room's icons leaves the program without an icon.
        const QByteArray icon = image >= 0 && image < iconList.size() ? iconList[image] : QByteArray();
        programs.push_back({value(i, NodeValue), icon, value(i, LinkValue)});
    }
    try {
        db::ProfileLists(main.Connection()).replacePrograms(record.ROL_IDENT, programs, main.SessionIdent());
    } catch (const db::DatabaseError& error) {
        main.Prompt().error(error.message());
        return false;
    }
    return true;
}

} // namespace varnel::master::admin
