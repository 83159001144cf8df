// Numbers as the host shows and reads them: format patterns and the typed quantity.
#include "sale/Numeros.h"

#include <charconv>
#include <cmath>
#include <cstdlib>

#include "console/Erro.h"

namespace pdv {

namespace {

constexpr int Significativos = 15;  // the digits a double carries faithfully

bool Digito(char c) { return c >= '0' && c <= '9'; }

// The magnitude of valor as a whole number of units of 10^-decimais, in decimal digits,
// rounded half away from zero on its 15-significant-digit decimal form. The binary value of
// 1.005 lies just below it; judged on 15 digits it is the tie a person means, and goes up.
std::string DigitosArredondados(double valor, int decimais)
{
    // to_chars, unlike printf, ignores the locale the platform may have set.
    char buf[48];
    const auto r = std::to_chars(buf, buf + sizeof buf, std::fabs(valor), std::chars_format::scientific,
                                 Significativos - 1);
    const std::string_view cientifico(buf, static_cast<std::size_t>(r.ptr - buf));  // d.ddd...e+XX
    std::string digitos;
    digitos += cientifico[0];
    digitos.append(cientifico.substr(2, Significativos - 1));
    const auto e = cientifico.find('e');
    const int expoente = std::atoi(std::string(cientifico.substr(e + 1)).c_str());

    // How many of the significant digits stand before the last decimal kept.
    const long manter = static_cast<long>(expoente) + 1 + decimais;
    std::string inteiro;
    bool sobe = false;
    if (manter >= Significativos) {
        inteiro = digitos + std::string(static_cast<std::size_t>(manter - Significativos), '0');
    } else if (manter >= 0) {
        inteiro = digitos.substr(0, static_cast<std::size_t>(manter));
        sobe = digitos[static_cast<std::size_t>(manter)] >= '5';
    }
    if (sobe) {
        auto i = inteiro.size();
        while (i > 0 && inteiro[i - 1] == '9') inteiro[--i] = '0';
        if (i == 0) inteiro.insert(inteiro.begin(), '1');
        else ++inteiro[i - 1];
    }
    const auto primeiro = inteiro.find_first_not_of('0');
    return primeiro == std::string::npos ? std::string() : inteiro.substr(primeiro);
}

}  // namespace

std::string FormataNumero(std::string_view padrao, double valor, char separador)
{
    const auto inicio = padrao.find('0');
    if (inicio == std::string_view::npos) return std::string(padrao);
    auto fim = inicio;
    int inteiros = 0;
    int decimais = 0;
    while (fim < padrao.size() && padrao[fim] == '0') ++fim, ++inteiros;
    if (fim + 1 < padrao.size() && padrao[fim] == '.' && padrao[fim + 1] == '0') {
        ++fim;
        while (fim < padrao.size() && padrao[fim] == '0') ++fim, ++decimais;
    }

    std::string numero;
    bool negativo = false;
    if (std::isnan(valor)) {
        numero = "NAN";
    } else if (std::isinf(valor)) {
        numero = "INF";
        negativo = valor < 0;
    } else {
        std::string digitos = DigitosArredondados(valor, decimais);
        negativo = valor < 0 && !digitos.empty();  // nothing left after rounding: no sign
        const auto largura = static_cast<std::size_t>(inteiros + decimais);
        if (digitos.size() < largura) digitos.insert(0, largura - digitos.size(), '0');
        const auto corte = digitos.size() - static_cast<std::size_t>(decimais);
        numero = digitos.substr(0, corte);
        if (decimais > 0) {
            numero += separador;
            numero += digitos.substr(corte);
        }
    }

    std::string texto(padrao.substr(0, inicio));
    if (negativo) texto += '-';
    texto += numero;
    texto += padrao.substr(fim);
    return texto;
}

double TextoParaReal(std::string_view texto, char separador)
{
    auto falha = [&]() { return TErro("'" + std::string(texto) + "' is not a valid floating point value"); };
    std::size_t i = 0;
    const std::size_t n = texto.size();
    while (i < n && texto[i] == ' ') ++i;

    // Rebuilt with "." as the point, the form from_chars reads whatever the locale.
    std::string normal;
    if (i < n && (texto[i] == '+' || texto[i] == '-')) {
        if (texto[i] == '-') normal += '-';
        ++i;
    }
    int digitos = 0;
    bool ponto = false;
    for (; i < n; ++i) {
        if (Digito(texto[i])) {
            normal += texto[i];
            ++digitos;
        } else if (texto[i] == separador && !ponto) {
            normal += '.';
            ponto = true;
        } else break;
    }
    if (digitos == 0) throw falha();
    if (i < n && (texto[i] == 'E' || texto[i] == 'e')) {
        normal += 'e';
        ++i;
        if (i < n && (texto[i] == '+' || texto[i] == '-')) normal += texto[i++];
        int expoente = 0;
        for (; i < n && Digito(texto[i]); ++i, ++expoente) normal += texto[i];
        if (expoente == 0) throw falha();
    }
    while (i < n && texto[i] == ' ') ++i;
    if (i != n) throw falha();

    double valor = 0;
    const auto r = std::from_chars(normal.data(), normal.data() + normal.size(), valor);
    if (r.ec != std::errc() || r.ptr != normal.data() + normal.size()) throw falha();
    return valor;
}

}  // namespace pdv
