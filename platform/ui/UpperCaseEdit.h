#pragma once
// Sign-in fields turn every typed letter into upper case, and password fields show one "*" per
// character.
class QLineEdit;

namespace varnel {

void makeUpperCase(QLineEdit* edit);
void maskWithAsterisks(QLineEdit* edit);

} // namespace varnel
