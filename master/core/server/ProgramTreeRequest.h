#pragma once
// The program-tree request in progress: which room the tree is for and which PC was asked. It
// owns the switching of the intake flag `ProgramTreeIntake`: on when a PC is asked, off once
// the tree is stored, when the PC reports ready (ReadyRegApp), and when storing fails, so later
// screen pictures are never stored as program trees.
#include <QString>

namespace varnel::master {

// What the progress window of the request shows while the PC collects, and when it is done.
inline const QString CollectingStatusText = QStringLiteral("Daten werden gesammelt. Bitte warten...");
inline const QString ReadyStatusText = QStringLiteral("Fertig! Sie können den Dialog schließen.");

class ProgramTreeRequest {
public:
    // `intakeFlag` is the central object's ProgramTreeIntake.
    explicit ProgramTreeRequest(bool& intakeFlag) : intake(intakeFlag) {}

    // A PC at `clientAddress` has been asked for the program tree of `room` (trimmed).
    void begin(const QString& room, const QString& clientAddress);
    void end() { intake = false; }

    bool isOpen() const { return intake; }
    // True while the request is open and `sender` is the PC that was asked.
    bool accepts(const QString& sender) const { return intake && !askedAddress.isEmpty() && sender == askedAddress; }
    // The remembered room: the room of the last request; it stays after the request ends.
    const QString& room() const { return rememberedRoom; }

private:
    bool& intake;
    QString rememberedRoom;
    QString askedAddress;
};

} // namespace varnel::master
