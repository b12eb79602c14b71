#pragma once
// The program's version, as a version resource would hold it: the file version as two 32-bit
// words (most significant first) and the file's date. On Linux the numbers come from the build.
#include <QString>
#include <cstdint>

namespace varnel::master {

class TVersion {
public:
    // The product, as the main window's caption names it ("2.0" is part of the name); the
    // program's own version is VersionText, the package's version.
    static inline const QString ProductName = QStringLiteral("Varnel - Master 2.0");

    // Reads the running program.
    TVersion();
    // Reads a program file; only its date can be read from a file on Linux.
    void ReadFile(const QString& fileName);

    QString FileName;
    std::uint32_t FileVersionMS = 0;
    std::uint32_t FileVersionLS = 0;
    QString FileDate; // "dd.MM.yyyy", empty when the file cannot be read

    // The four 16-bit halves in the order high(MS), high(LS), low(MS), low(LS): version 2.1.3.4
    // shows as 2.3.1.4, as the information window always showed it.
    QString VersionText() const;
};

} // namespace varnel::master
