// The terminal's 24 x 80 screen model against the byte streams a server sends.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Tela.h"
#include "apoio/Fakes.h"

namespace pdv::vt {
namespace {

using teste::Legivel;

// Rows are 1-based, and each row text is given without trailing blanks, as Texto returns rows; the
// cursor is 1-based too.
struct Caso {
    const char* nome;
    std::string bytes;
    std::vector<std::pair<int, std::string>> linhas;  // the rows that are not blank
    int linha, coluna;                                // the cursor afterwards
};

// The whole screen and the cursor as one text, so that a failing case shows in one message.
std::string Foto(const TTela& tela)
{
    // The cursor is appended as @row,col, so a wrong cursor and wrong text show up in the same
    // diff.
    return tela.Texto() + "\n@" + std::to_string(tela.LinhaCursor()) + "," + std::to_string(tela.ColunaCursor());
}

std::string Esperada(const Caso& c)
{
    // Starts from 24 empty rows and fills in only the listed ones; at() throws for a row outside
    // 1..24 instead of writing past the end.
    std::vector<std::string> linhas(TTela::Linhas);
    for (const auto& [r, texto] : c.linhas) linhas.at(static_cast<std::size_t>(r - 1)) = texto;
    std::string foto;
    // Rows are joined with no trailing newline, matching Texto.
    for (std::size_t i = 0; i < linhas.size(); ++i) foto += (i ? "\n" : "") + linhas[i];
    return foto + "\n@" + std::to_string(c.linha) + "," + std::to_string(c.coluna);
}

// Each case is drawn whole, split in two at every byte, and one byte per call: a read may
// end anywhere inside a sequence. The first way that fails is reported.
void ConfereEmPedacos(const Caso& c)
{
    SCOPED_TRACE(std::string(c.nome) + ": " + Legivel(c.bytes));
    const auto esperada = Esperada(c);
    {
        TTela tela;
        tela.Escreve(c.bytes);
        EXPECT_EQ(Foto(tela), esperada) << "whole";
    }
    // Stops at the first failing cut, so one broken case reports one failure instead of one for
    // every byte.
    for (std::size_t corte = 1; corte < c.bytes.size(); ++corte) {
        TTela tela;
        tela.Escreve(std::string_view(c.bytes).substr(0, corte));
        tela.Escreve(std::string_view(c.bytes).substr(corte));
        if (Foto(tela) != esperada) {
            EXPECT_EQ(Foto(tela), esperada) << "split at byte " << corte;
            return;
        }
    }
    TTela tela;
    for (char b : c.bytes) tela.Escreve(std::string_view(&b, 1));
    EXPECT_EQ(Foto(tela), esperada) << "byte by byte";
}

// Exactly one row wide, so drawing it leaves the cursor on column 80 with a wrap pending.
const std::string X80(80, 'X');

TEST(TelaVT, ServerScreensDrawAsAPersonSeesThem)
{
    // Worked example for the relative moves: from 5,5, two rows up gives 3,5 and three columns
    // right gives 3,8; '*' is drawn there and the cursor moves to 3,9. D99 stops at 3,1, B99 stops
    // at 24,1, and '#' leaves the cursor at 24,2. For the tabs, D lands at column 1 and the tab
    // takes E to column 9; eight more tabs reach column 73, the ninth stops at 80, and F is drawn
    // there.
    const Caso casos[] = {
        {"login screen", "\x1b[H\x1b[J\x1b[01;01HOPERADOR:\x1b[02;01HF1-LISTA COMPLETA\x1b[01;10H",
         {{1, "OPERADOR:"}, {2, "F1-LISTA COMPLETA"}}, 1, 10},
        {"three-digit coordinates clamp", "\x1b[100;255HZ", {{24, std::string(79, ' ') + "Z"}}, 24, 80},
        {"empty parameters are 1", "\x1b[;5HA\x1b[3;HB", {{1, "    A"}, {3, "B"}}, 3, 2},
        {"relative moves stop at the edges", "\x1b[5;5H\x1b[2A\x1b[3C*\x1b[99D\x1b[99B#",
         {{3, "       *"}, {24, "#"}}, 24, 2},
        {"text wraps at column 80", X80 + "YZ", {{1, X80}, {2, "YZ"}}, 2, 3},
        {"column 80 holds the cursor until the next text", X80, {{1, X80}}, 1, 80},
        {"a cursor move cancels the pending wrap", X80 + "\x1b[01;80HQ", {{1, std::string(79, 'X') + "Q"}}, 1, 80},
        {"wrap at the last row scrolls", "\x1b[1;1HTOP\x1b[24;1H" + X80 + "W", {{23, X80}, {24, "W"}}, 24, 2},
        {"LF at the last row scrolls", "\x1b[23;01HA\x1b[24;01HB\nC", {{22, "A"}, {23, "B"}, {24, " C"}}, 24, 3},
        {"CR and tab", "ABC\rD\tE\t\t\t\t\t\t\t\t\tF", {{1, "DBC     E" + std::string(70, ' ') + "F"}}, 1, 80},
        {"private modes and other escapes draw nothing", "\x1b[?24h\x1b[?25l\x1b" "7A\x1b[5iB\x1b[4mC", {{1, "ABC"}}, 1, 4},
        {"control bytes other than BS, HT, CR, LF draw nothing", "A\x05\x07\x02\x03\x7f" "B", {{1, "AB"}}, 1, 3},
        {"bytes above 0x7F are characters", "\xe7\x80\xff", {{1, "\xe7\x80\xff"}}, 1, 4},
    };
    for (const auto& c : casos) ConfereEmPedacos(c);
}

TEST(TelaVT, EraseSequences)
{
    std::string cheia = "\x1b[H";
    // Draws ABCDEFGH on rows 1 to 3, each starting at column 1.
    for (int r = 1; r <= 3; ++r) cheia += "\x1b[" + std::to_string(r) + ";1HABCDEFGH";
    cheia += "\x1b[2;4H";  // the cursor on the D of row 2
    // Every erase includes the cursor cell and never moves the cursor. From 2,4, ED 0 keeps ABC,
    // while ED 1 blanks columns 1 to 4 of row 2 and all of row 1.
    const Caso casos[] = {
        {"ED 0 from the cursor", cheia + "\x1b[J", {{1, "ABCDEFGH"}, {2, "ABC"}}, 2, 4},
        {"ED 1 up to the cursor", cheia + "\x1b[1J", {{2, "    EFGH"}, {3, "ABCDEFGH"}}, 2, 4},
        {"ED 2 everything, the cursor stays", cheia + "\x1b[2J", {}, 2, 4},
        {"EL 0", cheia + "\x1b[K", {{1, "ABCDEFGH"}, {2, "ABC"}, {3, "ABCDEFGH"}}, 2, 4},
        {"EL 1", cheia + "\x1b[1K", {{1, "ABCDEFGH"}, {2, "    EFGH"}, {3, "ABCDEFGH"}}, 2, 4},
        {"EL 2", cheia + "\x1b[2K", {{1, "ABCDEFGH"}, {3, "ABCDEFGH"}}, 2, 4},
        {"clear screen as the server sends it", cheia + "\x1b[H\x1b[J\x1b[01;01H", {}, 1, 1},
    };
    for (const auto& c : casos) ConfereEmPedacos(c);
}

TEST(TelaVT, BackspaceEraseEcho)
{
    // The 9-character prompt leaves the cursor at column 10, where typed digits start.
    const std::string produto = "\x1b[02;01HPRODUTO: ";
    // For "12\b \b": after the digits the cursor is at 12, BS moves it to 11, the blank overwrites
    // '2' and moves it to 12, and the last BS leaves it at 11. In the wrap case, BS from the
    // pending column 80 goes to 79, the blank lands at 79, and BS returns to 79.
    const Caso casos[] = {
        {"BS blank BS erases the last digit", produto + "12\b \b", {{2, "PRODUTO: 1"}}, 2, 11},
        {"ESC clears a field with one erase per digit", produto + "123\b \b\b \b\b \b", {{2, "PRODUTO:"}}, 2, 10},
        {"a lone BS only moves", produto + "12\b", {{2, "PRODUTO: 12"}}, 2, 11},
        {"BS stops at column 1", "\b\b\bA", {{1, "A"}}, 1, 2},
        {"BS from the wrap-pending last column", X80 + "\b \b", {{1, std::string(78, 'X') + " X"}}, 1, 79},
    };
    for (const auto& c : casos) ConfereEmPedacos(c);
}

TEST(TelaVT, MalformedSequencesCannotHurtTheScreen)
{
    // In the last case BS acts in the middle of the sequence and moves the cursor to column 2; the
    // sequence then finishes as ESC[1;1H, so C overwrites A and the cursor ends at 1,2.
    const Caso casos[] = {
        // A parameter far past any int saturates and clamps instead of overflowing.
        {"huge parameter", "\x1b[99999999999999999999;3HZ", {{24, "  Z"}}, 24, 4},
        // A sequence longer than any real one is read to its end and ignored.
        {"oversized sequence", "\x1b[5;5H\x1b[" + std::string(200, '1') + "HOK", {{5, "    OK"}}, 5, 7},
        {"CAN abandons a sequence", "AB\x1b[2\x18" "C", {{1, "ABC"}}, 1, 4},
        {"ESC restarts a sequence", "\x1b[2\x1b[3;3HQ", {{3, "  Q"}}, 3, 4},
        {"control bytes act inside a sequence", "AB\x1b[\b1;1HC", {{1, "CB"}}, 1, 2},
    };
    for (const auto& c : casos) ConfereEmPedacos(c);
}

TEST(TelaVT, TextoJoinsTheRows)
{
    TTela tela;
    tela.Escreve("A\x1b[24;80HZ");
    // 23 newlines separate 24 rows. Rows 2 to 23 are empty because trailing blanks are dropped,
    // while row 24 keeps the 79 blanks that come before Z.
    EXPECT_EQ(tela.Texto(), "A" + std::string(22, '\n') + "\n" + std::string(79, ' ') + "Z");
}

}  // namespace
}  // namespace pdv::vt
