// Text-to-number conversions of the host's conventions.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace pdv {

// Leading blanks skipped, an optional sign, then decimal digits, or hexadecimal digits after
// "$", "x", "X", "0x" or "0X"; the value must fit 32 bits signed. Anything else, a trailing
// blank or an empty text included, throws TErro "'%s' is not a valid integer value".
std::int32_t StrToInt(std::string_view texto);

}  // namespace pdv
