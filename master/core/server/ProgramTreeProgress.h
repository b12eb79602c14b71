#pragma once
// The progress window of a program-tree request, as the request workers see it.
#include <QString>

namespace varnel::master {

inline const QString CollectingStatusText = QStringLiteral("Daten werden gesammelt. Bitte warten...");
inline const QString ReadyStatusText = QStringLiteral("Fertig! Sie können den Dialog schließen.");

class ProgramTreeProgress {
public:
    virtual ~ProgramTreeProgress() = default;
    virtual void SetStatus(const QString& text) = 0;
    virtual void Close() = 0;
};

} // namespace varnel::master
