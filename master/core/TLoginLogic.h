#pragma once
// The teacher sign-in: compares a login name and password with the accounts and, on success,
// makes that teacher the signed-in one of the central object.
#include "master/core/TMainObject.h"

namespace varnel::master {

inline const QString SignInFailedMessage = QStringLiteral("Benutzername oder Passwort falsch!\rAnmeldung nicht möglich!");

class TLoginLogic {
public:
    explicit TLoginLogic(TMainObject& main) : main(main) {}

    // True when an account has this login name and password; it becomes SignedInUser. Otherwise
    // tells the teacher (a database error through the error box) and returns false.
    bool CheckSignIn(const QString& loginName, const QString& password);

private:
    TMainObject& main;
};

} // namespace varnel::master
