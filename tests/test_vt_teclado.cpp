// The local keyboard turned into a VT-100 keyboard, and the key scripts of scripted mode.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Roteiro.h"
#include "Teclado.h"
#include "apoio/Fakes.h"

namespace pdv::vt {
namespace {

using teste::Legivel;

// Events as one readable text: bytes for the server as they are, commands as <P> <B> <C>.
std::string Texto(const std::vector<TEvento>& eventos)
{
    // Only Byte events add their own byte, while each command kind becomes a bracketed marker, so
    // a single string comparison checks server bytes and local commands in the order they were
    // produced.
    std::string bytes;
    for (const auto& e : eventos) {
        switch (e.tipo) {
        case TEvento::Tipo::Byte: bytes += e.byte; break;
        case TEvento::Tipo::Peso: bytes += "<P>"; break;
        case TEvento::Tipo::BalancaMuda: bytes += "<B>"; break;
        case TEvento::Tipo::Sair: bytes += "<C>"; break;
        }
    }
    // The expected strings below are written in Legivel's escaped form, such as \x0D for CR, \e
    // for ESC and \x80 for the F1 byte.
    return Legivel(bytes);
}

// Reads the keys in the given pieces; the wait after a lone ESC runs out at the end only.
std::string Teclas(const std::vector<std::string_view>& pedacos)
{
    // A fresh keyboard for each call keeps a half-read sequence or a held ESC from one case out of
    // the next.
    TTeclado teclado;
    std::vector<TEvento> eventos;
    for (auto p : pedacos) {
        auto novos = teclado.Traduz(p);
        eventos.insert(eventos.end(), novos.begin(), novos.end());
    }
    // Expira runs once, after every piece, so whatever is still held at the end is released here;
    // for "q\x1b[" that release gives "\e[".
    auto resto = teclado.Expira();
    eventos.insert(eventos.end(), resto.begin(), resto.end());
    return Texto(eventos);
}

TEST(TecladoVT, KeysBecomeOneByteEachAtEveryBoundary)
{
    const struct {
        const char* nome;
        std::string lidos;
        const char* servidor;
    } casos[] = {
        {"letters and digits as typed", "ab1Z-/.", "ab1Z-/."},
        {"Enter and Backspace", "\r\x7f\b", "\\x0D\\x08\\x08"},
        {"F1 in its three spellings", "\x1bOP" "\x1b[11~" "\x1b[[A", "\\x80\\x80\\x80"},
        {"other function and cursor keys send nothing", "\x1b[A\x1bOQ\x1b[3~\x1b[15;2~\x1b[[B" "x", "x"},
        {"Esc alone, before a key, before another Esc", "\x1b" "a\x1b\x1b", "\\ea\\e\\e"},
        {"Esc then Backspace", "\x1b\x7f", "\\e\\x08"},
        {"a lone ESC [ at the end is Esc and [", "q\x1b[", "q\\e["},
        {"a control byte ends a half sequence", "\x1b[1\r", "\\x0D"},
        {"UTF-8 accents are not VT-100 keys", "\xc3\xa7" "a\xc3\x80", "a"},
        {"local commands", "\x10\x02\x03", "<P><B><C>"},
        {"other control keys go through", "\t\x01\x1a", "\\x09\\x01\\x1A"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(std::string(c.nome) + ": " + Legivel(c.lidos));
        EXPECT_EQ(Teclas({c.lidos}), c.servidor) << "whole";
        // The cut runs from 1 to size-1, so both pieces are never empty; for "\x1b\x7f" the only
        // cut feeds ESC and then DEL, and the result must still be \e\x08, so a read boundary
        // never changes what the server gets.
        for (std::size_t corte = 1; corte < c.lidos.size(); ++corte) {
            const std::string_view l(c.lidos);
            EXPECT_EQ(Teclas({l.substr(0, corte), l.substr(corte)}), c.servidor) << "split at byte " << corte;
        }
    }
}

TEST(TecladoVT, EscWaitsForTheRestOfASequence)
{
    TTeclado teclado;
    // Fed one byte per call, the keyboard emits nothing for ESC or O and holds them until P
    // completes the ESC O P spelling of F1.
    EXPECT_TRUE(teclado.Traduz("\x1b").empty());
    EXPECT_TRUE(teclado.EscPendente());
    EXPECT_EQ(Texto(teclado.Traduz("O")), "");
    EXPECT_EQ(Texto(teclado.Traduz("P")), "\\x80");
    EXPECT_FALSE(teclado.EscPendente());

    // This time no byte follows, so the ESC stays pending until Expira releases it.
    EXPECT_TRUE(teclado.Traduz("\x1b").empty());
    EXPECT_EQ(Texto(teclado.Expira()), "\\e");  // nothing followed in time: the Esc key
    EXPECT_FALSE(teclado.EscPendente());
    // Once the held ESC has been released, another Expira has nothing left to give.
    EXPECT_TRUE(teclado.Expira().empty());
}

TEST(RoteiroVT, ScriptsReadIntoStepsAndPauses)
{
    const struct {
        const char* texto;
        std::vector<TPasso> passos;
    } casos[] = {
        {"", {}},
        {"1\\r", {{"1\r", 0}}},
        {"\\e\\b\\F1\\t\\n\\\\\\x03\\xfF", {{"\x1b\b\x80\t\n\\\x03\xff", 0}}},
        {"1\\r\\p500\\r", {{"1\r", 500}, {"\r", 0}}},
        {"\\p100\\p20a", {{"", 100}, {"", 20}, {"a", 0}}},
        {"2\\r\\p0", {{"2\r", 0}}},
        {"x\\p1500", {{"x", 1500}}},
        {"1\\p300;23\\p5;;", {{"1", 300}, {"23", 5}, {";", 0}}},
    };
    for (const auto& c : casos) {
        const auto r = LeRoteiro(c.texto);
        EXPECT_EQ(r.erro, "") << c.texto;
        EXPECT_EQ(r.passos, c.passos) << c.texto;
    }
    // Refused scripts: a trailing backslash, an unknown escape, an \F key other than F1, \x
    // without two hex digits, \p without digits, and a pause of 600001.
    for (const char* errado : {"\\", "\\q", "\\F2", "\\x", "\\x4", "\\xG0", "\\p", "\\px", "\\p600001"})
        EXPECT_NE(LeRoteiro(errado).erro, "") << errado;
}

TEST(RoteiroVT, CommandLine)
{
    auto Le = [](std::vector<std::string> a) { return LeOpcoes(a); };
    const auto padrao = Le({});
    EXPECT_EQ(padrao.erro, "");
    EXPECT_EQ(padrao.host, "localhost");
    EXPECT_EQ(padrao.porta, "1001");
    EXPECT_EQ(padrao.impressora, Porta::Serial0);
    EXPECT_EQ(padrao.pesoGramas, 0);
    EXPECT_FALSE(padrao.balancaMuda || padrao.cupom || padrao.teclas || padrao.ajuda);

    // Host and port are positional, and an option takes its value either from the next argument or
    // after '=', as --impressora=paralela and --impressora serial1 both show.
    const auto tudo = Le({"127.0.0.1", "2001", "--peso", "1.234", "--balanca-muda", "--impressora=paralela",
                          "--cupom", "-", "--teclas", "1\\r", "--origem", "127.0.0.9", "--quieto=200", "--limite", "5"});
    EXPECT_EQ(tudo.erro, "");
    EXPECT_EQ(tudo.host, "127.0.0.1");
    EXPECT_EQ(tudo.porta, "2001");
    // The weight is given in kilograms with three decimals, so 1.234 becomes 1234 grams.
    EXPECT_EQ(tudo.pesoGramas, 1234);
    EXPECT_TRUE(tudo.balancaMuda);
    EXPECT_EQ(tudo.impressora, Porta::Paralela);
    EXPECT_EQ(tudo.cupom, "-");
    EXPECT_EQ(tudo.teclas, "1\\r");
    EXPECT_EQ(tudo.origem, "127.0.0.9");
    EXPECT_EQ(tudo.quietoMs, 200);
    EXPECT_EQ(tudo.limiteS, 5);
    EXPECT_EQ(Le({"--impressora", "serial1"}).impressora, Porta::Serial1);
    EXPECT_TRUE(Le({"-h"}).ajuda);

    // Refused: four decimals in the weight, an option with no value, an unknown printer port, a
    // port of 0, 65536 or "12ab", a third positional argument, a zero quiet time, a negative
    // limit, an unknown option, and a value given to the flag --balanca-muda.
    const std::vector<std::vector<std::string>> errados = {
        {"--peso", "1.2345"}, {"--peso"}, {"--impressora", "usb"}, {"h", "0"}, {"h", "65536"}, {"h", "12ab"},
        {"h", "1", "x"}, {"--quieto", "0"}, {"--limite", "-1"}, {"--desconhecida"}, {"--balanca-muda=sim"}};
    // The message shows at most the first two arguments, enough to tell the cases apart.
    for (const auto& a : errados) EXPECT_NE(Le(a).erro, "") << a[0] << (a.size() > 1 ? " " + a[1] : "");
}

}  // namespace
}  // namespace pdv::vt
