#pragma once
// The first start: with no administrator's account in the database, the teacher who installs the
// master chooses its login name and password (there is no built-in one).
#include "master/core/TMainObject.h"

namespace varnel::master {

inline const QString AdminLoginMissingMessage = QStringLiteral("Bitte geben Sie einen Benutzernamen an.");
inline const QString AdminPasswordMissingMessage = QStringLiteral("Bitte geben Sie ein Passwort an.");
inline const QString AdminPasswordMismatchMessage =
    QStringLiteral("Die beiden Passwörter stimmen nicht überein.\rBitte geben Sie das Passwort erneut ein.");

class TFirstAdminLogic {
public:
    explicit TFirstAdminLogic(TMainObject& main) : main(main) {}

    // Checks the entries and creates the account, which is then the signed-in teacher; messages
    // for what is missing or wrong.
    bool Create(const QString& loginName, const QString& password, const QString& repeated);

private:
    TMainObject& main;
};

} // namespace varnel::master
