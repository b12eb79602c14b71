#pragma once
// Tests only: the bytes of a file (a /proc file of a process, a mark a program left), or nothing
// when it cannot be read.
#include <QByteArray>
#include <QFile>
#include <QString>

namespace varnel::testing {

inline QByteArray readFileOrNothing(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace varnel::testing
