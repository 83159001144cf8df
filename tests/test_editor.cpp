// The masked field editor: keys in, echo bytes, value, position and completion out.
#include <gtest/gtest.h>

#include "apoio/Fakes.h"
#include "console/TFTerminal.h"

namespace pdv {
namespace {

using Envios = std::vector<std::string>;

// One editor scenario. Posicao is the 1-based place of the next character, so a full
// four-character mask ends at 5, one past its length. The flag resultado is what EditaCampo
// returned for the final key only; editando is the Editando flag left on the record.
struct Caso {
    const char* nome;
    std::string mascara;
    std::string teclas;     // one key per byte, each handed to the editor in turn
    Envios envios;          // every send, readable, in order
    std::string valor;
    std::int32_t posicao;
    bool resultado;         // of the last key
    bool editando;
};

void Executa(const Caso& c)
{
    SCOPED_TRACE(c.nome);
    TFTerminal console;
    teste::FakeConexao conexao;
    TTerminal& t = console.ObtemTerminal("127.0.0.1");
    t.Cliente = &conexao;
    console.IniciaCampo(t, c.mascara);
    bool resultado = false;
    for (char tecla : c.teclas) {
        t.Tecla = std::string(1, tecla);
        resultado = console.EditaCampo(t);
    }
    Envios legiveis;
    for (const auto& e : conexao.envios) legiveis.push_back(teste::Legivel(e));
    EXPECT_EQ(legiveis, c.envios);
    EXPECT_EQ(teste::Legivel(t.Valor), teste::Legivel(c.valor));
    EXPECT_EQ(t.Posicao, c.posicao);
    EXPECT_EQ(resultado, c.resultado);
    EXPECT_EQ(t.Editando, c.editando);
    // Every key leaves a trace line, including keys the mask rejects. So "1A.2" gives four lines
    // but only two echoes.
    EXPECT_EQ(console.Memo1.Quantidade(), c.teclas.size());  // one trace line per key
}

// F1 is the single byte 0x80 as the dialogue receives it. NUL is built from a count because a "\0"
// literal would make an empty string.
const std::string ESC = "\x1b", BS = "\x08", CR = "\r", STX = "\x02", ETX = "\x03", F1 = "\x80";
const std::string NUL(1, '\0');

// In a hidden field each accepted digit echoes "*". ESC with nothing typed ends the field at once
// and leaves ESC as the value. ESC after input erases each typed character with "\x08 \x08" and
// keeps editing at position 1.
TEST(EditorOculto, FourHiddenDigits)
{
    const Caso casos[] = {
        {"four digits complete", "****", "1234", {"*", "*", "*", "*"}, "1234", 5, true, false},
        {"letters and point ignored", "****", "1A.2", {"*", "*"}, "12", 3, false, true},
        {"ESC after input clears", "****", "12" + ESC, {"*", "*", "\\x08 \\x08", "\\x08 \\x08"}, "", 1, false, true},
        {"ESC first goes back", "****", ESC, {}, ESC, 1, true, false},
        {"CR completes short", "****", "12" + CR, {"*", "*"}, "12", 3, true, false},
        {"CR on empty", "****", CR, {}, "", 1, true, false},
        {"F1 changes nothing in the field", "****", "1" + F1, {"*"}, "1", 2, false, true},
        {"no-input marker", "****", NUL, {}, "", 1, false, true},
        {"BS at first position", "****", BS, {}, "", 1, false, true},
    };
    for (const auto& c : casos) Executa(c);
}

// With "9" a single accepted digit, minus or slash fills the mask, so the first key ends the
// field. A point is refused when the mask has none.
TEST(EditorNumerico, DigitsSignsAndBackspace)
{
    const Caso casos[] = {
        {"single digit completes", "9", "1", {"1"}, "1", 2, true, false},
        {"minus completes", "9", "-", {"-"}, "-", 2, true, false},
        {"slash completes", "9", "/", {"/"}, "/", 2, true, false},
        {"point without a point in the mask", "9", ".", {}, "", 1, false, true},
        {"BS erases the last", "99999", "12" + BS, {"1", "2", "\\x08 \\x08"}, "1", 2, false, true},
        {"letters ignored", "99999", "1A2", {"1", "2"}, "12", 3, false, true},
        {"typing after BS", "99999", "12" + BS + "3", {"1", "2", "\\x08 \\x08", "3"}, "13", 3, false, true},
        {"quantity with CR", "9999999", "3" + CR, {"3"}, "3", 2, true, false},
    };
    for (const auto& c : casos) Executa(c);
}

// The editor echoes and stores the literal '/' itself right after the digit before it. For
// example, "12" into "99/99" gives "12/" at position 4. BS over the separator sends a bare "\x08"
// to step back over it, then erases the digit, leaving "1" at 2.
TEST(EditorSeparadores, FilledByTheEditorAndStoredInTheValue)
{
    const Caso casos[] = {
        {"date completes", "99/99/99", "120326", {"1", "2", "/", "0", "3", "/", "2", "6"}, "12/03/26", 9, true, false},
        {"separator after the second digit", "99/99", "12", {"1", "2", "/"}, "12/", 4, false, true},
        {"BS over a separator", "99/99", "12" + BS, {"1", "2", "/", "\\x08", "\\x08 \\x08"}, "1", 2, false, true},
        {"BS over a separator, then retype", "99/99/99", "12" + BS + "45", {"1", "2", "/", "\\x08", "\\x08 \\x08", "4", "/", "5"}, "14/5", 5, false, true},
        {"ESC over separators", "99/99", "123" + ESC, {"1", "2", "/", "3", "\\x08 \\x08", "\\x08 \\x08", "\\x08 \\x08", "\\x08 \\x08"}, "", 1, false, true},
    };
    for (const auto& c : casos) Executa(c);
}

// On the point, the typed integer part is erased with one "\x08" per digit and redrawn
// right-aligned to the width before the mask's point. For example, "12" in "9999.99" becomes "
// 12", and "  12." sits at position 6. When the integer part already fills that width, the point
// is added at once.
TEST(EditorDecimal, AlignsTheIntegerPartBeforeThePoint)
{
    const Caso casos[] = {
        {"12 then point", "9999.99", "12.", {"1", "2", "\\x08", "\\x08", "  12", "."}, "  12.", 6, false, true},
        {"decimals complete", "9999.99", "12.50", {"1", "2", "\\x08", "\\x08", "  12", ".", "5", "0"}, "  12.50", 8, true, false},
        {"point first", "9999.99", ".", {"    ", "."}, "    .", 6, false, true},
        {"full integer part fills the point itself", "99.9", "12", {"1", "2", "."}, "12.", 4, false, true},
        {"second point ignored", "9999.99", "1.5.", {"1", "\\x08", "   1", ".", "5"}, "   1.5", 7, false, true},
        {"point as the last mask character", "99.", "1.", {"1"}, "1", 2, false, true},
    };
    for (const auto& c : casos) Executa(c);
}

// 'A' accepts letters only. 'X' accepts any byte, even F1 and a blank, storing and echoing it
// unchanged.
TEST(EditorLetrasEQualquer, AAndX)
{
    const Caso casos[] = {
        {"letters only", "AA", "A1B", {"A", "B"}, "AB", 3, true, false},
        {"F1 stored and sent at X", "XX", F1 + "\xe7", {"\\x80", "\\xE7"}, F1 + "\xe7", 3, true, false},
        {"X takes a point and a blank", "XXX", ". ", {".", " "}, ". ", 3, false, true},
    };
    for (const auto& c : casos) Executa(c);
}

// A mask of only ETX collects a reply silently: STX opens it, bytes are stored without echo, and
// ETX ends it with Posicao still 1.
TEST(EditorResposta, CollectsADeviceReplyBetweenSTXAndETX)
{
    const Caso casos[] = {
        {"reply", ETX, STX + "01234" + ETX, {}, "01234", 1, true, false},
        {"CR completes with what was collected", ETX, STX + "01" + CR, {}, "01", 1, true, false},
        {"ESC drops what was collected", ETX, STX + "01" + ESC, {}, ESC, 1, true, false},
        {"BS neither stored nor sent", ETX, STX + "0" + BS + "1", {}, "01", 1, false, true},
        {"empty reply", ETX, STX + ETX, {}, "", 1, true, false},
    };
    for (const auto& c : casos) Executa(c);
}

// In a hidden field F1 flips MostraLista on each press and leaves value and position alone.
TEST(Editor, F1TogglesTheListRequest)
{
    TFTerminal console;
    TTerminal& t = console.ObtemTerminal("127.0.0.1");
    console.IniciaCampo(t, "****");
    t.Tecla = F1;
    console.EditaCampo(t);
    EXPECT_TRUE(t.MostraLista);
    console.EditaCampo(t);
    EXPECT_FALSE(t.MostraLista);
    EXPECT_EQ(t.Posicao, 1);
    EXPECT_EQ(t.Valor, "");
}

// While a field is being typed, a new IniciaCampo leaves mask, value and position as they were.
TEST(Editor, IniciaCampoKeepsAFieldBeingTyped)
{
    TFTerminal console;
    TTerminal& t = console.ObtemTerminal("127.0.0.1");
    console.IniciaCampo(t, "99999");
    t.Tecla = "4";
    console.EditaCampo(t);
    console.IniciaCampo(t, "****");
    EXPECT_EQ(t.Mascara, "99999");
    EXPECT_EQ(t.Valor, "4");
    EXPECT_EQ(t.Posicao, 2);
}

// The trace writes "*" for each digit of a hidden field but shows other keys as received. The
// value drops X and loses 3 to the backspace, ending as "79".
TEST(Editor, TraceNeverShowsAHiddenDigit)
{
    TFTerminal console;
    TTerminal& t = console.ObtemTerminal("127.0.0.1");
    console.IniciaCampo(t, "****");
    for (const std::string& tecla : std::vector<std::string>{"7", "X", "3", "\x08", "9", std::string(1, '\0'), "\r"}) {
        t.Tecla = tecla;
        console.EditaCampo(t);
    }
    const std::vector<std::string> esperado{"*", "X", "*", "\x08", "*", std::string(1, '\0'), "\r"};
    EXPECT_EQ(console.Memo1.Linhas(), esperado);
    for (const auto& linha : console.Memo1.Linhas())
        EXPECT_EQ(linha.find_first_of("0123456789"), std::string::npos) << linha;
    EXPECT_EQ(t.Valor, "79");
}

}  // namespace
}  // namespace pdv
