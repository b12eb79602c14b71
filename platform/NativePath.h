#pragma once
// File names between Qt and the system: a QString path as the system spells it (the locale's
// encoding, as QFile uses it), and back.
#include <QFile>
#include <QString>

#include <filesystem>

namespace varnel {

inline std::filesystem::path nativePath(const QString& path) { return QFile::encodeName(path).toStdString(); }
inline QString fromNativePath(const std::filesystem::path& path) { return QFile::decodeName(path.c_str()); }

} // namespace varnel
