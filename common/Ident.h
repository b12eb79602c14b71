#pragma once
// Idents: every record key and every client, room, group and lesson ident is a GUID in its
// 38-character braced form, upper-case hexadecimal in the groups 8-4-4-4-12.
#include <string>
#include <string_view>

namespace varnel {

// A new random (version 4) GUID, or an empty text when the system cannot supply random bytes.
std::string newIdent();

// True for a text of exactly the braced upper-case form.
bool isIdent(std::string_view text);

} // namespace varnel
