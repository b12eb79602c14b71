#pragma once
// Text order of cp1252 names as a German reader sorts them (DIN 5007, the order of dictionaries),
// without regard to case and the same on every machine, whatever its locale settings:
//  1. by base characters: control characters, then blanks and punctuation (in code-page order),
//     then digits, then letters; an accented letter counts as its base letter ("Ä" as "A", "ç" as
//     "c"), "ß" as "ss", "æ" and "œ" as "ae" and "oe", superscript digits as digits; "þ" and
//     "µ" follow "z". Digits compare as characters, so "10" sorts before "2";
//  2. names equal so far: by accents, position by position, the plain letter first ("Apfel"
//     before "Äpfel", "Strasse" before "Straße");
//  3. names equal so far: by their bytes with upper case folded to lower case.
// Two names compare equal exactly when they differ in case only.
#include <string_view>

namespace varnel {

// Negative when `a` sorts before `b`, 0 when they differ in case only, positive otherwise.
int compareCp1252Text(std::string_view a, std::string_view b);

// The lower-case byte of a cp1252 letter; every other byte unchanged.
unsigned char foldCp1252Case(unsigned char c);

} // namespace varnel
