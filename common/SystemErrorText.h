#pragma once
// The German text of a system error number, for messages that reach a window: the teacher reads
// "Datei oder Verzeichnis nicht gefunden", not the C library's English. Numbers without a text of
// their own keep the C library's text after "Systemfehler N".
#include <string>

namespace varnel {

std::string systemErrorText(int errorNumber);

} // namespace varnel
