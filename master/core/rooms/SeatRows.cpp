#include "master/core/rooms/SeatRows.h"

#include "master/core/rooms/SeatArea.h"
#include "master/core/rooms/SeatPlacement.h"

#include "common/Cp1252.h"
#include "common/TreeListStream.h"

#include <QFile>

#include <set>

namespace varnel::master::rooms {

namespace {

constexpr std::size_t ValueCount = 11;
enum Value { WSign, WLeft, WTop, WDirection, WColor, WSelColor, WFontColor, WPCName, WPCIdent, WFirstName, WLastName };

std::string ansi(const QString& text)
{
    return utf8ToCp1252(text.toStdString());
}

QString fromAnsi(const std::string& bytes)
{
    return QString::fromStdString(cp1252ToUtf8(bytes));
}

int number(const TreeNode& node, Value value, std::size_t row)
{
    const QString text = fromAnsi(node.value(value));
    bool ok = false;
    const int n = text.trimmed().toInt(&ok);
    if (!ok)
        throw SeatFileError(QStringLiteral("Die Raumdatei ist beschädigt: Zeile %1 enthält \"%2\", keine Zahl.")
                                .arg(row + 1)
                                .arg(text)
                                .toStdString());
    return n;
}

} // namespace

int fileDirection(int seatDirection)
{
    switch (seatDirection) {
    case 2: return 3;
    case 3: return 2;
    default: return seatDirection;
    }
}

int seatDirection(int fileDirection)
{
    return rooms::fileDirection(fileDirection); // the mapping is its own inverse
}

SeatRow rowOf(const Seat& seat)
{
    return {seat.name(), seat.left(), seat.top(), seat.Direction(), seat.SeatColor(), seat.SelColor,
        seat.FontColor(), seat.PCName(), seat.PCIdent, seat.FirstName(), seat.LastName()};
}

std::vector<SeatRow> rowsOf(const SeatArea& area)
{
    std::vector<SeatRow> rows;
    for (const Seat* seat : area.seats())
        rows.push_back(rowOf(*seat));
    return rows;
}

TreeList toTree(const std::vector<SeatRow>& rows)
{
    TreeList tree;
    for (const SeatRow& row : rows) {
        TreeNode& node = tree.addRow(ansi(row.sign));
        const QString texts[] = {QString::number(row.left), QString::number(row.top),
            QString::number(fileDirection(row.direction)), QString::number(row.color), QString::number(row.selColor),
            QString::number(row.fontColor), row.pcName, row.pcIdent, row.firstName, row.lastName};
        for (std::size_t i = 0; i < std::size(texts); ++i)
            node.setValue(i + 1, ansi(texts[i]));
    }
    return tree;
}

std::vector<SeatRow> fromTree(const TreeList& tree)
{
    std::vector<SeatRow> rows;
    std::set<QString> names;
    for (std::size_t i = 0; i < tree.rows.size(); ++i) {
        const TreeNode& node = tree.rows[i];
        SeatRow row;
        row.sign = fromAnsi(node.value(WSign));
        if (!names.insert(row.sign.toUpper()).second)
            throw SeatFileError(QStringLiteral("Die Raumdatei ist beschädigt: der Platz \"%1\" steht mehrfach darin.")
                                    .arg(row.sign)
                                    .toStdString());
        row.left = number(node, WLeft, i);
        row.top = number(node, WTop, i);
        row.direction = seatDirection(number(node, WDirection, i));
        row.color = number(node, WColor, i);
        row.selColor = number(node, WSelColor, i);
        row.fontColor = number(node, WFontColor, i);
        row.pcName = fromAnsi(node.value(WPCName));
        row.pcIdent = fromAnsi(node.value(WPCIdent));
        row.firstName = fromAnsi(node.value(WFirstName));
        row.lastName = fromAnsi(node.value(WLastName));
        rows.push_back(row);
    }
    return rows;
}

void WriteSeatRows(const SeatArea& area, const QString& path)
{
    try {
        TreeListStream::saveToFile(toTree(rowsOf(area)), QFile::encodeName(path).toStdString());
    } catch (const std::exception& error) {
        throw SeatFileError(QStringLiteral("Die Datei \"%1\" kann nicht geschrieben werden: %2")
                                .arg(path, QString::fromLocal8Bit(error.what()))
                                .toStdString());
    }
}

std::vector<SeatRow> readSeatFile(const QString& path)
{
    TreeList tree;
    try {
        TreeListStream::loadFromFile(tree, QFile::encodeName(path).toStdString());
    } catch (const std::exception& error) {
        throw SeatFileError(QStringLiteral("Die Datei \"%1\" kann nicht gelesen werden: %2")
                                .arg(path, QString::fromLocal8Bit(error.what()))
                                .toStdString());
    }
    return fromTree(tree);
}

void CreateSeatsFromRows(SeatArea& area, const std::vector<SeatRow>& rows, SeatVariant variant)
{
    for (const SeatRow& row : rows) {
        Seat* seat = area.createSeat();
        seat->SetDirection(quint8(row.direction));
        // A seat stored on top of one before it moves beside it, so that none hides another.
        const QPoint place = SeatPlacement::nearestFree(
            SeatPlacement::rectsOf(area), QPoint(row.left, row.top), QSize(seat->width(), seat->height()));
        seat->moveTo(place.x(), place.y());
        seat->setSeatColor(row.color);
        seat->SelColor = row.selColor;
        seat->setFontColor(row.fontColor);
        seat->SetEditable(variant != SeatVariant::LivePlan);
        seat->setFirstName(row.firstName);
        seat->setLastName(row.lastName);
        seat->setPCName(row.pcName);
        seat->PCIdent = row.pcIdent;
        seat->setOnline(false);
        seat->setHasPC(false);
        if (!row.pcIdent.isEmpty())
            seat->setHasPC(true);
        if (variant == SeatVariant::SeatPlanEditor) {
            for (SeatCommand command : {SeatCommand::DeleteSeat, SeatCommand::ClearAssignment, SeatCommand::ClearPC})
                seat->setDeleteSubItemEnabled(command, false);
            seat->menuItem(SeatMenuItem::Direction).enabled = false;
            seat->menuItem(SeatMenuItem::Colours).enabled = false;
        } else if (variant == SeatVariant::LivePlan) {
            for (SeatMenuItem item : {SeatMenuItem::Delete, SeatMenuItem::Direction, SeatMenuItem::Colours})
                seat->menuItem(item).visible = false;
            seat->collectCaption = QStringLiteral("Laufende Anwendungen");
        }
        seat->Selected = false;
        seat->setName(row.sign);
        area.place(seat);
    }
}

} // namespace varnel::master::rooms
