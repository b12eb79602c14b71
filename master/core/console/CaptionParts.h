#pragma once
// The four parts of the "Profil" column's text after an apply: the profile last applied to the
// group, the quick button last switched on, "individuell" once the teacher applied the check list
// by hand, and "Browser" while the kiosk browser runs.
#include <QString>

namespace varnel::master {

struct CaptionParts {
    static inline const QString IndividualText = QStringLiteral("individuell");
    static inline const QString BrowserText = QStringLiteral("Browser");

    QString profile;
    QString button;
    QString individual;
    QString browser;

    // Clears the profile, button and individual parts (the browser part stays while it runs).
    void clearRestrictionParts();
    // The column's text: with no restriction on only the browser part, otherwise the non-empty
    // parts in the order profile, button, individual, browser, joined by " + ".
    QString text(bool anyRestriction) const;
};

} // namespace varnel::master
