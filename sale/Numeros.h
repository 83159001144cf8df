// Numbers as the host shows and reads them: format patterns and the typed quantity.
#pragma once

#include <string>
#include <string_view>

namespace pdv {

// Formats valor by a pattern such as "0.00", "0.000 kg", "R$ 0.00" or "0": the text before
// the first "0" and after the run of "0" and "." that follows it stands as written; the run
// gives the least number of integer digits (its "0"s before the ".") and the exact number of
// decimals (its "0"s after it). The point is written as separador; there is no grouping.
// Rounding is to the nearest, ties away from zero, judged on the value rounded to 15
// significant digits: 1.005 (stored just below) gives 1.01, as on a till. A value that
// rounds to zero shows no sign. A pattern without a "0" is returned as it is.
std::string FormataNumero(std::string_view padrao, double valor, char separador);

// The host's reading of a real number: leading and trailing blanks, an optional sign, digits
// with at most one separador among them (at least one digit in all), and an optional exponent
// ("E" or "e", an optional sign, digits). Anything else, an empty text included, and a value
// too large for a double, throw TErro "'%s' is not a valid floating point value" with the
// whole text in place of %s.
double TextoParaReal(std::string_view texto, char separador);

}  // namespace pdv
