#pragma once
// The program chooser's image list: the icons of a `ProgramTree` read with Qt's ICO reader. An
// icon larger than MaxSide pixels on a side is not decoded, so a tree from a pupil PC cannot make
// the master allocate huge pictures: the sizes in the icon's own headers are checked before Qt
// reads it. The list stops at the first entry that is no icon.
#include <QByteArray>
#include <QIcon>
#include <QList>

#include <vector>

namespace varnel::master {

class ProgramIcons {
public:
    static constexpr int MaxSide = 256;

    // One icon, or a null icon when the bytes are not a readable icon within the cap.
    static QIcon decode(const QByteArray& bytes);
    // The icons in order, up to the first that cannot be read.
    static QList<QIcon> imageList(const std::vector<QByteArray>& entries);
};

} // namespace varnel::master
