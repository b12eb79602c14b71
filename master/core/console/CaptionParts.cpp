#include "master/core/console/CaptionParts.h"

#include <QStringList>

namespace varnel::master {

void CaptionParts::clearRestrictionParts()
{
    profile.clear();
    button.clear();
    individual.clear();
}

QString CaptionParts::text(bool anyRestriction) const
{
    if (!anyRestriction)
        return browser;
    QStringList parts;
    for (const QString* part : {&profile, &button, &individual, &browser})
        if (!part->isEmpty())
            parts << *part;
    return parts.join(QStringLiteral(" + "));
}

} // namespace varnel::master
