#pragma once
// Idents and time stamps as the master writes them into its tables.
#include <QString>

namespace varnel::master::db {

// A new ident: "{" 8-4-4-4-12 upper-case hexadecimal digits "}".
QString makeIdent();
// The current local time as "YYYY-MM-DD HH:NN:SS".
QString currentStamp();

} // namespace varnel::master::db
