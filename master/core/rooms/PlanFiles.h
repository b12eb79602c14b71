#pragma once
// The file of a room layout or seat plan: the data folder, the ident and ".rom". The ident comes
// from a database row; only a well-formed ident (a braced GUID) makes a file name, so no row can
// lead a read, write or delete outside the data folder.
#include "master/core/UserPrompt.h"

#include <QString>

namespace varnel::master::rooms {

inline const QString PlanFileSuffix = QStringLiteral(".rom");

// True for a trimmed ident of the braced GUID form.
bool isPlanIdent(const QString& ident);
// `DataDir` + trimmed ident + ".rom"; empty for an ident that is not well formed.
QString planFilePath(const QString& dataDir, const QString& ident);
// What the teacher is told about a row whose file ident is not well formed.
QString badPlanIdentMessage(const QString& ident);
// `planFilePath`; for an ident that is not well formed the teacher is told, and it is empty.
QString checkedPlanFilePath(const QString& dataDir, const QString& ident, UserPrompt& prompt);

} // namespace varnel::master::rooms
