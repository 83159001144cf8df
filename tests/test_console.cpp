// Console state: the panes a window mirrors, the print choice and the error text.
#include <gtest/gtest.h>

#include "console/Conversao.h"
#include "console/Erro.h"
#include "console/TFTerminal.h"
#include "terminal/TTerminal.h"

namespace pdv {
namespace {

TEST(ListaConexao, RemovesOnlyTheFirstRowEqualIgnoringCase)
{
    TListaTexto lista;
    std::vector<std::string> eventos;
    // Each event is recorded as kind:index:text. The expected list shows adds as kind 0 at their
    // new index, removals as kind 1 at the index the row held, and clearing as kind 2 with index 0
    // and empty text.
    lista.Observa([&](TListaTexto::Mudanca m, std::size_t i, const std::string& t) {
        eventos.push_back(std::to_string(static_cast<int>(m)) + ":" + std::to_string(i) + ":" + t);
    });
    lista.Adiciona("10.0.0.1");
    lista.Adiciona("host-A");
    lista.Adiciona("10.0.0.1");

    EXPECT_TRUE(lista.RemovePrimeiraIgual("HOST-a"));
    EXPECT_TRUE(lista.RemovePrimeiraIgual("10.0.0.1"));
    EXPECT_EQ(lista.Linhas(), std::vector<std::string>{"10.0.0.1"});
    EXPECT_FALSE(lista.RemovePrimeiraIgual("10.0.0.2"));
    EXPECT_FALSE(lista.RemovePrimeiraIgual("10.0.0."));  // a prefix is not equal
    EXPECT_EQ(lista.Quantidade(), 1u);

    lista.Limpa();
    EXPECT_TRUE(lista.Linhas().empty());
    const std::vector<std::string> esperado{"0:0:10.0.0.1", "0:1:host-A", "0:2:10.0.0.1",
                                            "1:1:host-A",   "1:0:10.0.0.1", "2:0:"};
    EXPECT_EQ(eventos, esperado);
}

TEST(Memo1, KeepsEightBitLinesAndTheNoInputMarker)
{
    TFTerminal console;
    // SemTecla is stored as a one-character line holding a NUL. The empty string is still kept as
    // its own row, which makes three rows in all.
    console.Memo1.Adiciona(SemTecla);
    // Bytes above 0x7F are stored exactly as given.
    console.Memo1.Adiciona("\xe7\xe3o");
    console.Memo1.Adiciona("");
    ASSERT_EQ(console.Memo1.Quantidade(), 3u);
    EXPECT_EQ(console.Memo1.Linhas()[0], std::string(1, '\0'));
    EXPECT_EQ(console.Memo1.Linhas()[1], "\xe7\xe3o");
}

TEST(RgSerial, StartsAtSerial0AndReportsEachChoice)
{
    TFTerminal console;
    EXPECT_EQ(console.rgSerial.ItemIndex(), 0);
    std::vector<int> vistos;
    console.rgSerial.Observa([&](int i) { vistos.push_back(i); });
    // 2 is accepted and reported. 7 is out of range, so ItemIndex falls to Nenhuma and the
    // observer receives -1 for it.
    console.rgSerial.DefineItemIndex(2);
    console.rgSerial.DefineItemIndex(7);
    EXPECT_EQ(console.rgSerial.ItemIndex(), TEscolhaInterface::Nenhuma);
    EXPECT_EQ(vistos, (std::vector<int>{2, -1}));
}

TEST(MensagemDeErro, AddsAFullStopOnlyAfterACodeAboveThePoint)
{
    // The last character is compared with '.': 'e' and 't' are above it, so a full stop is added.
    // A text already ending in '.', one ending in ')' (below it), and an empty text come back
    // unchanged.
    EXPECT_EQ(MensagemDeErro("'abc' is not a valid integer value"), "'abc' is not a valid integer value.");
    EXPECT_EQ(MensagemDeErro("Feito."), "Feito.");
    EXPECT_EQ(MensagemDeErro("x (10048)"), "x (10048)");  // ")" is below "."
    EXPECT_EQ(MensagemDeErro("'' is not"), "'' is not.");
    EXPECT_EQ(MensagemDeErro(""), "");
}

TEST(StrToInt, FollowsTheHostRules)
{
    struct Caso {
        const char* texto;
        std::int32_t valor;
    };
    // Accepted forms are leading spaces, a sign, a '$', "0x" or "X" prefix for hexadecimal ("$1F"
    // is 31), leading zeros, and the whole int32 range down to INT32_MIN.
    const Caso validos[] = {{"1001", 1001},     {"  42", 42},          {"-7", -7},
                            {"+8", 8},          {"$1F", 31},           {"0x10", 16},
                            {"X10", 16},        {"-$10", -16},         {"00042", 42},
                            {"2147483647", 2147483647}, {"-2147483648", INT32_MIN}, {"0", 0}};
    for (const auto& c : validos) EXPECT_EQ(StrToInt(c.texto), c.valor) << c.texto;

    // Trailing spaces, a lone sign or prefix, a sign inside the number, a decimal point and values
    // one past either int32 end all throw TErro. Its text quotes the input in single quotes.
    for (const char* texto : {"", "abc", "12 ", " ", "-", "0-12", "0/1", "2147483648", "-2147483649", "$", "1.5", "0x"}) {
        try {
            StrToInt(texto);
            ADD_FAILURE() << "converted: " << texto;
        } catch (const TErro& e) {
            EXPECT_EQ(std::string(e.what()), "'" + std::string(texto) + "' is not a valid integer value");
        }
    }
}

}  // namespace
}  // namespace pdv
