// Numbers of the sale screens and receipts: format patterns and the typed quantity.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "console/Erro.h"
#include "sale/Numeros.h"

namespace pdv {
namespace {

TEST(FormataNumero, PatternsRoundingAndSeparator)
{
    const struct {
        const char* padrao;
        double valor;
        char separador;
        const char* esperado;
    } casos[] = {
        {"0.00", 7.5, '.', "7.50"},
        {"0.00", 0, '.', "0.00"},
        {"0.00", 0.3, '.', "0.30"},
        {"0.00", 1234567.891, '.', "1234567.89"},  // no grouping
        {"0.00", 7.5, ',', "7,50"},
        {"R$ 0.00", 15, '.', "R$ 15.00"},
        {"R$ 0.00", 15, ',', "R$ 15,00"},
        {"R$ 0.00", 3.5 * 1.234, '.', "R$ 4.32"},
        {"0.000 kg", 1.234, '.', "1.234 kg"},
        {"0.000 kg", 12.34, ',', "12,340 kg"},
        {"0.000 kg", 0, '.', "0.000 kg"},
        {"0", 2, '.', "2"},
        {"0", 0.4, '.', "0"},
        {"0", 9999999, '.', "9999999"},
        {"0", 1e20, '.', "100000000000000000000"},
        {"0.00", 1e-20, '.', "0.00"},
        {"sem numero", 5, '.', "sem numero"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.padrao + std::string(" ") + std::to_string(c.valor));
        EXPECT_EQ(FormataNumero(c.padrao, c.valor, c.separador), c.esperado);
    }
}

// Ties go away from zero, and a tie is judged on 15 significant digits, so the binary value
// just below 1.005 still rounds up as a person at a till expects.
TEST(FormataNumero, TiesAwayFromZeroOnFifteenDigits)
{
    const struct {
        const char* padrao;
        double valor;
        const char* esperado;
    } casos[] = {
        {"R$ 0.00", 2.01 * 0.5, "R$ 1.01"},
        {"0.00", 1.005, "1.01"},
        {"0.00", 2.675, "2.68"},
        {"0.00", 1.015, "1.02"},
        {"0.00", 0.125, "0.13"},  // an exact binary tie
        {"0.00", -1.005, "-1.01"},
        {"0", 2.5, "3"},
        {"0", -2.5, "-3"},
        {"0", 0.5, "1"},
        {"0.00", 0.995, "1.00"},   // the carry runs into the integer part
        {"0.00", 9.995, "10.00"},  // and lengthens it
        {"0.000 kg", 0.0005, "0.001 kg"},
        // Below the tie at 15 digits stays below.
        {"0.00", 1.00499999999999, "1.00"},
        {"0", 0.49999999999999, "0"},
        // A value that rounds to nothing carries no sign.
        {"0.00", -0.001, "0.00"},
        {"0", -0.0, "0"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.esperado);
        EXPECT_EQ(FormataNumero(c.padrao, c.valor, '.'), c.esperado);
    }
}

TEST(FormataNumero, ValuesBeyondNumbers)
{
    EXPECT_EQ(FormataNumero("R$ 0.00", std::numeric_limits<double>::infinity(), '.'), "R$ INF");
    EXPECT_EQ(FormataNumero("0.00", -std::numeric_limits<double>::infinity(), '.'), "-INF");
    EXPECT_EQ(FormataNumero("0.00", std::nan(""), '.'), "NAN");
    EXPECT_EQ(FormataNumero("0.00", 1.5e300, '.').size(), 301u + 3u);
}

TEST(TextoParaReal, ReadsWithTheHostSeparator)
{
    const struct {
        const char* texto;
        char separador;
        double esperado;
    } casos[] = {
        {"03", '.', 3},       {"0", '.', 0},          {"09999999", '.', 9999999}, {"1,5", ',', 1.5},
        {"1.5", '.', 1.5},    {" 2 ", '.', 2},        {"-2", '.', -2},            {"+2", '.', 2},
        {"1E3", '.', 1000},   {"2,5e-1", ',', 0.25},  {"5.", '.', 5},             {",5", ',', 0.5},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.texto);
        EXPECT_EQ(TextoParaReal(c.texto, c.separador), c.esperado);
    }
}

TEST(TextoParaReal, RejectsWithTheHostMessage)
{
    const struct {
        const char* texto;
        char separador;
    } casos[] = {
        {"0-", '.'}, {"0/", '.'},   {"0-5", '.'}, {"0/12", '.'}, {"", '.'},   {" ", '.'},    {"1.5", ','},
        {"1,5", '.'}, {"1.2.3", '.'}, {"E5", '.'}, {"1E", '.'},  {"1E+", '.'}, {"1 2", '.'}, {".", '.'},
        {"-", '.'},  {"1E400", '.'}, {"0x10", '.'},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.texto);
        try {
            TextoParaReal(c.texto, c.separador);
            ADD_FAILURE() << "no failure";
        } catch (const TErro& e) {
            EXPECT_EQ(e.what(), "'" + std::string(c.texto) + "' is not a valid floating point value");
        }
    }
}

}  // namespace
}  // namespace pdv
