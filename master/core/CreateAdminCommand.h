#pragma once
// "VarnelMaster --create-admin LOGIN": creates the administrator's account for scripted installs.
// The password is the first line of standard input. Login name and password are stored in upper
// case, since the sign-in dialog delivers nothing else. Refuses when the account exists already.
#include <QString>
#include <cstdio>

namespace varnel::master {

// Returns the program's exit code: 0 when the account was created.
int runCreateAdmin(const QString& home, const QString& loginName, std::FILE* passwordInput);

} // namespace varnel::master
