// A till's terminal: the scale on serial 0 answers polls, the printer prints on its port only.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TerminalVT.h"
#include "apoio/Fakes.h"

namespace pdv::vt {
namespace {

using teste::Legivel;

// A scale poll is a port selection, the printer turned on, one ENQ byte, and the printer turned
// off.
const std::string Poll = "\x1b[?24h\x1b[5i\x05\x1b[4i";
// Each print span after a port selection becomes one printed line, but only when the selected port
// is the printer's.
std::string Imprime(const char* selecao, const std::string& texto) { return std::string(selecao) + "\x1b[5i" + texto + "\x1b[4i"; }
const char* const S0 = "\x1b[?24h";
const char* const S1 = "\x1b[?24r";
const char* const Par = "\x1b[?24l";

// A terminal whose answers and printed lines are recorded.
struct Bancada {
    // The default weight of 1234 matches the reply expected in the first test. The callbacks
    // capture this, so a Bancada must stay where it was built, since a copy would still write to
    // the original's members.
    explicit Bancada(Porta impressora, int peso = 1234) : t(impressora, peso)
    {
        t.AoEnviar = [this](std::string_view b) { enviado += b; };
        t.AoImprimir = [this](const std::string& l) { impresso.push_back(l); };
    }
    TTerminalVT t;
    std::string enviado;
    std::vector<std::string> impresso;
};

// ENQ bytes inside a print span on the serial-0 selection are answered, whatever port the printer
// is on, and are left out of the printed line, so "A\x05B" prints as AB.
TEST(TerminalVT, ScaleAnswersOnlyOnSerial0AndPrinterPrintsOnlyOnItsPort)
{
    const std::string resposta = "\x02" "01234\x03";
    const struct {
        Porta impressora;
        std::string bytes;
        std::string enviado;
        std::vector<std::string> impresso;
    } casos[] = {
        {Porta::Serial1, Poll, resposta, {}},
        {Porta::Serial0, Poll, resposta, {}},  // the printer shares serial 0: a poll is no line
        {Porta::Serial1, Imprime(S1, "\x05"), "", {}},
        {Porta::Paralela, Imprime(Par, "\x05"), "", {}},
        {Porta::Serial1, Imprime(S0, "\x05\x05"), resposta + resposta, {}},
        {Porta::Serial0, Imprime(S0, "LINHA"), "", {"LINHA"}},
        {Porta::Serial1, Imprime(S0, "LINHA") + Imprime(Par, "P") + Imprime(S1, "S1"), "", {"S1"}},
        {Porta::Paralela, Imprime(S0, "A") + Imprime(S1, "B") + Imprime(Par, "C"), "", {"C"}},
        {Porta::Serial1, Imprime(S1, "") + Imprime(S1, ""), "", {"", ""}},   // blank receipt lines
        {Porta::Serial0, Imprime(S0, "A\x05" "B"), resposta, {"AB"}},
        {Porta::Serial0, "\x05" "SCREEN", "", {}},                          // ENQ on the screen: nobody answers
        {Porta::Serial1, "\x1b[5iX\x1b[4i", "", {}},                        // no port selected yet
    };
    for (const auto& c : casos) {
        SCOPED_TRACE("printer on port " + std::to_string(static_cast<int>(c.impressora)) + ": " + Legivel(c.bytes));
        // The cut goes from 0 to size inclusive, so an empty first or second piece is exercised
        // too.
        for (std::size_t corte = 0; corte <= c.bytes.size(); ++corte) {
            Bancada b(c.impressora);
            b.t.Recebe(std::string_view(c.bytes).substr(0, corte));
            b.t.Recebe(std::string_view(c.bytes).substr(corte));
            EXPECT_EQ(Legivel(b.enviado), Legivel(c.enviado)) << "split at byte " << corte;
            EXPECT_EQ(b.impresso, c.impresso) << "split at byte " << corte;
            // HasFailure looks at the whole test, so after any failure the remaining cuts of every
            // case stop early.
            if (::testing::Test::HasFailure()) break;
        }
    }
}

TEST(TerminalVT, ScaleReplyCarriesTheWeightOnThePlate)
{
    const struct {
        int gramas;
        const char* resposta;
    } casos[] = {{1234, "\\x0201234\\x03"}, {0, "\\x0200000\\x03"}, {12345, "\\x0212345\\x03"},
                 {99999, "\\x0299999\\x03"}, {100000, "\\x0299999\\x03"}, {-5, "\\x0200000\\x03"}};
    // The reply is STX, five digits and ETX; weights above 99999 clamp to 99999 and negative
    // weights to 0.
    for (const auto& c : casos) EXPECT_EQ(Legivel(RespostaBalanca(c.gramas)), c.resposta) << c.gramas;

    Bancada b(Porta::Serial1, 1234);
    b.t.Recebe(Poll);
    b.t.DefinePeso(500);  // a new weight counts from the next poll
    b.t.Recebe(Poll);
    b.t.DefineBalancaMuda(true);
    b.t.Recebe(Poll);
    b.t.DefineBalancaMuda(false);
    b.t.DefinePeso(250000);
    b.t.Recebe(Poll);
    // Only three replies for four polls: the muted poll gets no answer, yet Consultas still counts
    // it. The stored weight of 250000 is clamped, so Peso returns 99999.
    EXPECT_EQ(Legivel(b.enviado), "\\x0201234\\x03\\x0200500\\x03\\x0299999\\x03");
    EXPECT_EQ(b.t.Consultas(), 4);
    EXPECT_EQ(b.t.Peso(), 99999);
}

TEST(TerminalVT, PrintedLinesLeaveTheScreenAlone)
{
    Bancada b(Porta::Serial0);
    b.t.Recebe("\x1b[H\x1b[J\x1b[01;01HVENDA FINALIZADA" + Imprime(S0, "OPERADOR: MARIA") + Imprime(S0, "") +
               Imprime(S0, "CAFE - 2 - R$ 7.50 - R$ 15.00"));
    EXPECT_EQ(b.impresso, (std::vector<std::string>{"OPERADOR: MARIA", "", "CAFE - 2 - R$ 7.50 - R$ 15.00"}));
    EXPECT_EQ(b.t.Impressas(), 3);
    EXPECT_EQ(b.t.UltimaImpressa(), "CAFE - 2 - R$ 7.50 - R$ 15.00");
    // The printed lines leave no trace on the screen; only the 16-character title is drawn,
    // leaving the cursor at column 17.
    EXPECT_EQ(b.t.Tela().Texto(), "VENDA FINALIZADA" + std::string(23, '\n'));
    EXPECT_EQ(b.t.Tela().ColunaCursor(), 17);
}

TEST(TerminalVT, KeysGoOutAsTheyAre)
{
    Bancada b(Porta::Serial0);
    // An empty key sends nothing, and other keys go out byte for byte, the 0x80 included.
    b.t.Tecla("");
    EXPECT_EQ(b.enviado, "");
    b.t.Tecla("a1\r\x1b\b\x80");
    EXPECT_EQ(b.enviado, "a1\r\x1b\b\x80");
}

TEST(TerminalVT, WeightTexts)
{
    const struct {
        const char* texto;
        int gramas;  // -1: refused
    } casos[] = {{"1.234", 1234}, {"1,234", 1234}, {"0.5", 500}, {"12", 12000}, {".5", 500}, {"7.", 7000},
                 {"99.999", 99999}, {"0", 0}, {"", -1}, {".", -1}, {"100", -1}, {"99.9999", -1},
                 {"1.2345", -1}, {"-1", -1}, {"+1", -1}, {"1.2.3", -1}, {"1 ", -1}, {"1kg", -1},
                 {"99999999999999999999", -1}};
    // Kilograms with '.' or ',' and at most three decimals become grams; 99.999 is accepted and
    // 100 is refused, as are signs, spaces, units and a second point.
    for (const auto& c : casos) {
        const auto lido = LePeso(c.texto);
        EXPECT_EQ(lido.value_or(-1), c.gramas) << '"' << c.texto << '"';
    }
    // The result always has three decimals, so 0 is shown as 0.000.
    EXPECT_EQ(FormataPeso(1234), "1.234");
    EXPECT_EQ(FormataPeso(0), "0.000");
    EXPECT_EQ(FormataPeso(99999), "99.999");
}

}  // namespace
}  // namespace pdv::vt
