#pragma once
// How a pupil's two names are shown in one line (a seat's second label, "Angemeldet" of the
// lesson view): the parts that are there, joined by ", ". A missing name leaves no stray comma,
// and two empty names show nothing.
#include <QString>
#include <QStringList>

namespace varnel::master {

inline QString shownNames(const QString& first, const QString& second)
{
    QStringList parts;
    for (const QString& part : {first.trimmed(), second.trimmed()})
        if (!part.isEmpty())
            parts << part;
    return parts.join(QStringLiteral(", "));
}

} // namespace varnel::master
