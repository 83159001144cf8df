// Text-to-number conversions of the host's conventions.
#include "console/Conversao.h"

#include "console/Erro.h"

namespace pdv {

namespace {

// Gives the digit's value in the base, or -1 when c is no hex digit or its value is not below the
// base: 'a' in base 10 gives 10, which fails the test.
int ValorDigito(char c, int base)
{
    int v = -1;
    if (c >= '0' && c <= '9') v = c - '0';
    else if (c >= 'a' && c <= 'f') v = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F') v = c - 'A' + 10;
    return v < base ? v : -1;
}

}  // namespace

std::int32_t StrToInt(std::string_view texto)
{
    auto falha = [&]() { return TErro("'" + std::string(texto) + "' is not a valid integer value"); };
    std::size_t i = 0;
    while (i < texto.size() && texto[i] == ' ') ++i;
    bool negativo = false;
    // Only one sign is taken; a second one, as in "--5", then fails as a digit.
    if (i < texto.size() && (texto[i] == '+' || texto[i] == '-')) negativo = texto[i++] == '-';
    int base = 10;
    if (i < texto.size() && texto[i] == '$') {
        base = 16;
        ++i;
    } else if (i < texto.size() && (texto[i] == 'x' || texto[i] == 'X')) {
        base = 16;
        ++i;
    } else if (i + 1 < texto.size() && texto[i] == '0' && (texto[i + 1] == 'x' || texto[i + 1] == 'X')) {
        base = 16;
        i += 2;
    }
    // Nothing left after the blanks, sign and prefix fails: "", "-", "$" and "0x" all throw.
    if (i >= texto.size()) throw falha();
    // Accumulate as a magnitude; -2147483648 is the one value whose magnitude exceeds INT32_MAX.
    std::uint64_t valor = 0;
    for (; i < texto.size(); ++i) {
        const int d = ValorDigito(texto[i], base);
        if (d < 0) throw falha();
        valor = valor * static_cast<unsigned>(base) + static_cast<unsigned>(d);
        // Checking after each digit keeps the sum small: at most 0x80000000 * 16 + 15 before the
        // test, far below 64 bits.
        if (valor > 0x80000000ull) throw falha();
    }
    // "2147483648" fails here while "-2147483648" passes.
    if (!negativo && valor > 0x7FFFFFFFull) throw falha();
    // Negating in 64 bits turns the magnitude 0x80000000 into INT32_MIN without a signed overflow.
    return negativo ? static_cast<std::int32_t>(-static_cast<std::int64_t>(valor)) : static_cast<std::int32_t>(valor);
}

}  // namespace pdv
