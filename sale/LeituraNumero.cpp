// Reading a decimal number written with "." as the point, whatever the host's locale.
#include "sale/LeituraNumero.h"

#include <charconv>
#include <limits>
#include <system_error>

namespace pdv {

namespace {

bool EhDigito(char c) { return c >= '0' && c <= '9'; }

std::size_t PulaDigitos(std::string_view texto, std::size_t i)
{
    while (i < texto.size() && EhDigito(texto[i])) ++i;
    return i;
}

// Decimal place of the first nonzero digit of the mantissa (units = 0, tenths = -1), plus
// the exponent: far above 0 for a number too large for a double, far below for one too small.
long long Magnitude(std::string_view inteira, std::string_view fracao, std::string_view expoente)
{
    long long casa = 0;
    const std::size_t primeiro = inteira.find_first_not_of('0');
    if (primeiro != std::string_view::npos) {
        casa = static_cast<long long>(inteira.size() - primeiro) - 1;
    } else {
        const std::size_t f = fracao.find_first_not_of('0');
        casa = -static_cast<long long>(f == std::string_view::npos ? 0 : f + 1);
    }
    long long exp = 0;
    bool expNegativo = false;
    for (char c : expoente) {
        if (c == '-') expNegativo = true;
        if (EhDigito(c) && exp < 1'000'000'000) exp = exp * 10 + (c - '0');
    }
    return casa + (expNegativo ? -exp : exp);
}

}  // namespace

double LeNumeroComPonto(std::string_view texto)
{
    std::size_t i = 0;
    bool negativo = false;
    if (i < texto.size() && (texto[i] == '+' || texto[i] == '-')) negativo = texto[i++] == '-';
    const std::size_t inicio = i;  // from_chars takes no "+", so the sign is applied at the end

    const std::size_t fimInteira = PulaDigitos(texto, inicio);
    std::size_t inicioFracao = fimInteira;
    std::size_t fimFracao = fimInteira;
    if (fimInteira < texto.size() && texto[fimInteira] == '.') {
        inicioFracao = fimInteira + 1;
        fimFracao = PulaDigitos(texto, inicioFracao);
    }
    if (fimInteira == inicio && fimFracao == inicioFracao) return 0;  // "", ".", "-", "e5"

    // The exponent belongs to the number only when at least one digit follows its mark.
    std::size_t fim = fimFracao;
    if (fim < texto.size() && (texto[fim] == 'e' || texto[fim] == 'E')) {
        std::size_t j = fim + 1;
        if (j < texto.size() && (texto[j] == '+' || texto[j] == '-')) ++j;
        const std::size_t fimExpoente = PulaDigitos(texto, j);
        if (fimExpoente > j) fim = fimExpoente;
    }

    // from_chars never looks at the locale, and every prefix built above is a form it takes
    // whole, so only the range can fail.
    const std::string_view numero = texto.substr(inicio, fim - inicio);
    double valor = 0;
    const auto resultado = std::from_chars(numero.data(), numero.data() + numero.size(), valor,
                                           std::chars_format::general);
    if (resultado.ec == std::errc::result_out_of_range) {
        const long long casa = Magnitude(texto.substr(inicio, fimInteira - inicio),
                                         texto.substr(inicioFracao, fimFracao - inicioFracao),
                                         texto.substr(fimFracao, fim - fimFracao));
        valor = casa > 0 ? std::numeric_limits<double>::infinity() : 0.0;
    }
    return negativo ? -valor : valor;
}

}  // namespace pdv
