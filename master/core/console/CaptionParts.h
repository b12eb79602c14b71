#pragma once
// The texts of the "Profil" column that no stored restriction tells: "individuell" for restrictions
// that neither the profile nor a quick button explains, and the browser part, "Browser" while the
// kiosk browser runs (it is not stored, so it lasts as long as this console).
#include <QString>

namespace varnel::master {

struct CaptionParts {
    static inline const QString IndividualText = QStringLiteral("individuell");
    static inline const QString BrowserText = QStringLiteral("Browser");

    QString browser;
};

} // namespace varnel::master
