#pragma once
// Tests only: lesson packages as the master's lesson view sends them, and sending them to the
// agent's `LessonPort` the way the master does (one connection per block).
#include "common/BlockParser.h"
#include "common/LessonPackage.h"

#include <QHostAddress>
#include <QTcpSocket>

#include <string>

namespace varnel::client::test {

inline constexpr const char* LessonIdent = "{0A1B2C3D-0000-4000-8000-00000000C0DE}";

// A lesson "Bruchrechnen" of "Mathematik" for 45 minutes with both documents, no restrictions.
inline LessonPackage samplePackage()
{
    LessonPackage package;
    LessonRecord& record = package.record;
    for (std::size_t row = 0; row < LessonRecord::RowCount; ++row)
        record.rows[row] = std::string(LessonRecord::False);
    record.setText(LessonRecord::SubjectArea, "Mathematik");
    record.setText(LessonRecord::Lesson, "Bruchrechnen");
    record.setText(LessonRecord::Caption, "17.12.2026 - 7a - Raum 1");
    record.setText(LessonRecord::DistributionIdent, LessonIdent);
    record.setText(LessonRecord::Time, "45");
    record.setText(LessonRecord::IsInstruction, "Wahr");
    record.setText(LessonRecord::IsTemplate, "Wahr");
    record.setText(LessonRecord::Instruction, "Lesson_Aufgabe.doc");
    record.setText(LessonRecord::Template, "Template_Bruchrechnen.doc");
    record.setText(LessonRecord::OpenProgPath, "");
    record.setText(LessonRecord::Url, "http://schule.example/");
    record.setText(LessonRecord::Restrictions, std::string(22, '0'));
    record.setText(LessonRecord::Browser, "0010001000");
    record.setText(LessonRecord::FreeTemplate, "");
    package.programs.programs = {{"Rechner", "/usr/share/applications/rechner.desktop"}};
    package.instruction = std::string("Aufgabe\0\xFF bytes", 15);
    package.worksheet = std::string("Arbeitsblatt \x80\r\n", 16);
    return package;
}

// Sends one block to `address`:`port` from `address`; true when it was written whole.
inline bool sendBlockTo(const QString& address, int port, const std::string& payload)
{
    QTcpSocket socket;
    socket.bind(QHostAddress(address), 0);
    socket.connectToHost(QHostAddress(address), quint16(port));
    if (!socket.waitForConnected(2000))
        return false;
    const std::string wire = encodeBlock(payload);
    socket.write(wire.data(), qint64(wire.size()));
    const bool written = socket.waitForBytesWritten(2000);
    socket.disconnectFromHost();
    return written;
}

} // namespace varnel::client::test
