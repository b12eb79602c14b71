#pragma once
// Stores a program tree that arrived at the stream intake: the `ProgramTree` block becomes the
// file "<room>.prg" in the database folder and the room's PRGTREE row. Only the PC that was
// asked may deliver it, and only while the request is open; the request ends with the first
// tree taken, stored or not. A tree is read within the bounds of a real program tree before it
// is stored; one that is damaged or past them is refused and the teacher told.
#include <QByteArray>
#include <QString>

namespace varnel::master {

class TMainObject;

inline const QString ProgramTreeWriterIdent = QStringLiteral("{F9BC7472-7AB7-4DDB-B6FA-E46A44F1C711}");
// Told to the teacher for a tree that is refused (MasterEvents::programTreeRefused).
inline const QString ProgramTreeRefusedText = QStringLiteral(
    "Die Programmliste des Clients wurde nicht übernommen:\rsie ist beschädigt oder größer als jede echte Programmliste.");

class ProgramTreeWriter {
public:
    // The body of `TWriteRegistryTreeThread`: true when the block from `sender` was stored as the
    // remembered room's tree.
    static bool WriteRegistryTree(TMainObject& main, const QByteArray& block, const QString& sender);

private:
    static void store(TMainObject& main, const QString& room, const QByteArray& block);
};

} // namespace varnel::master
