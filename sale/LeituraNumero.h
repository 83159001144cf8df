// Reading a decimal number written with "." as the point, whatever the host's locale.
#pragma once

#include <string_view>

namespace pdv {

// Reads the longest prefix of `texto` that has the form: an optional "+" or "-", digits, an
// optional "." with more digits, and an optional exponent ("E" or "e", an optional sign,
// digits). The point is always "."; the host's locale plays no part. The text is taken as it
// stands: a leading blank stops the reading at once, so trim first where blanks may occur.
// Never raises and never rejects a text:
//   ""  "."  "-"  "abc"  ->  0   (no digit before the stop)
//   "12,90" "12a"        ->  12  (stops at the first character that does not fit)
//   "1.5x" -> 1.5   "-3a" -> -3   "2e" -> 2   "2e3" -> 2000   ".5" -> 0.5   "5." -> 5
// An exponent too large for a double gives plus or minus infinity; one too small gives 0.
double LeNumeroComPonto(std::string_view texto);

}  // namespace pdv
