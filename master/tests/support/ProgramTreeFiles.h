#pragma once
// Test fixtures' program trees: a room's "<room>.prg" as a pupil PC sends it, a `ShortcutTree`
// with shortcuts (name, target, image) below one profile folder and N icons.
#include "common/TKvStreams.h"
#include "common/TreeList.h"
#include "common/TreeListStream.h"

#include <QBuffer>
#include <QColor>
#include <QImage>
#include <QImageWriter>
#include <QString>

#include <string>
#include <vector>

namespace varnel::master::test {

struct Shortcut {
    std::string name;
    std::string target;
    int image = 0;
};

// A 16 by 16 icon file of one colour.
inline QByteArray iconFile(QColor colour)
{
    QImage image(16, 16, QImage::Format_ARGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter(&buffer, "ico").write(image);
    return bytes;
}

inline TreeList shortcutTree(const std::string& profile, const std::vector<Shortcut>& shortcuts)
{
    TreeList tree;
    TreeNode& folder = tree.addRow(profile);
    TreeNode& desktop = folder.addChild();
    desktop.setValue(0, "Desktop");
    for (const auto& s : shortcuts) {
        TreeNode& row = desktop.addChild();
        row.imageIndex = row.selectedIndex = row.stateIndex = s.image;
        row.setValue(0, s.name);
        row.setValue(1, s.target);
        row.setValue(2, "/home/" + profile + "/Desktop/" + s.name + ".desktop");
        row.setValue(4, std::to_string(s.image));
    }
    return tree;
}

// The container bytes: "TREE" and `icons` icon files numbered from 0.
inline std::string programTreeBytes(const TreeList& tree, int icons)
{
    TKvStreams container;
    container.SetCompressed(true);
    container.AddStream("TREE", TreeListStream::write(tree));
    for (int n = 0; n < icons; ++n) {
        const QByteArray icon = iconFile(QColor::fromHsv(n * 40 % 360, 255, 255));
        container.AddStream(std::to_string(n), std::string(icon.constData(), std::size_t(icon.size())));
    }
    std::string bytes;
    container.SaveToStream(bytes);
    return bytes;
}

} // namespace varnel::master::test
