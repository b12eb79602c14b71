#pragma once
// Test helpers for rooms' program trees: a tree as a pupil PC's scan sends it (a stream container
// with the tree "TREE" and the icons "0", "1"), and its delivery the real way: a fake pupil PC,
// signed in, answers the master's program-tree request through the stream intake, and the master
// stores "<room>.prg" and the room's PRGTREE row.
#include "master/core/TMainObject.h"
#include "master/core/server/ImageIntake.h"
#include "master/tests/support/Seed.h"

#include "common/BlockParser.h"
#include "common/Cp1252.h"
#include "common/TKvStreams.h"
#include "common/TreeListStream.h"

#include <QBuffer>
#include <QImage>
#include <QTcpSocket>
#include <QTest>

namespace varnel::master::test {

// The icons of the tree below: image 0 red, image 1 green.
inline const QRgb RedIcon = qRgb(220, 0, 0);
inline const QRgb GreenIcon = qRgb(0, 200, 0);

// A square picture of one colour as a PNG, the form a pupil PC's scan may deliver.
inline QByteArray iconPicture(QRgb colour)
{
    QImage image(32, 32, QImage::Format_ARGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// A room's program tree (texts in the Windows code page, as on the wire):
// "Startmenü" > "Büro" > Writer (image 0), Calc (image 1); "Startmenü" > Gimp (image index "x").
// Rows hold name, target, shortcut file, node ident and image index.
inline QByteArray programTreeContainer()
{
    const auto row = [](TreeNode& node, std::initializer_list<const char*> values) -> TreeNode& {
        for (const char* text : values)
            node.values.push_back(utf8ToCp1252(text));
        return node;
    };
    TreeList tree;
    TreeNode& menu = row(tree.rows.emplace_back(), {"Startmenü", "", "", "N-MENU", "0"});
    TreeNode& office = row(menu.addChild(), {"Büro", "", "", "N-OFFICE", "0"});
    row(office.addChild(), {"Writer", "/usr/bin/lowriter", "/usr/share/applications/libreoffice-writer.desktop", "N-WRITER", "0"});
    row(office.addChild(), {"Calc", "/usr/bin/localc", "/usr/share/applications/libreoffice-calc.desktop", "N-CALC", "1"});
    row(menu.addChild(), {"Gimp", "/usr/bin/gimp", "/usr/share/applications/gimp.desktop", "N-GIMP", "x"});
    TKvStreams container;
    container.AddStream("0", iconPicture(RedIcon).toStdString());
    container.AddStream("1", iconPicture(GreenIcon).toStdString());
    container.AddStream("TREE", TreeListStream::write(tree));
    std::string bytes;
    container.SaveToStream(bytes);
    return QByteArray::fromStdString(bytes);
}

// The pupil PC `clientIdent` at `pupilAddress` answers the program-tree request for `room` with
// `block`; the master's stream intake listens on `masterAddress` at its image port.
inline void deliverProgramTree(TMainObject& main, const QString& masterAddress, const QString& pupilAddress,
    const QString& clientIdent, const QString& room, const QByteArray& block)
{
    seed::signedIn(main.Connection(),
        {.clientIdent = clientIdent, .createStamp = {}, .room = room, .clientSign = QStringLiteral("PC-Scan"), .address = pupilAddress, .userName = {}});
    ImageIntake intake(main);
    const quint16 imagePort = quint16(main.Ports().ImageServer);
    QVERIFY(intake.start(QHostAddress(masterAddress), imagePort));
    main.ProgramTree.begin(room, pupilAddress);
    QTcpSocket socket;
    QVERIFY(socket.bind(QHostAddress(pupilAddress)));
    socket.connectToHost(masterAddress, imagePort);
    QVERIFY(socket.waitForConnected(2000));
    const std::string bytes = encodeBlock(std::string_view(block.constData(), std::size_t(block.size())));
    socket.write(bytes.data(), qint64(bytes.size()));
    socket.disconnectFromHost();
    QTRY_VERIFY_WITH_TIMEOUT(!main.ProgramTreeIntake, 30000);
    main.Connection().execute(QStringLiteral("DELETE FROM CONNECTED WHERE CON_IP = ?"), {pupilAddress});
}

} // namespace varnel::master::test
