// Output commands: the exact bytes and the number of sends of each.
#include <gtest/gtest.h>

#include "apoio/Fakes.h"
#include "console/TFTerminal.h"

namespace pdv {
namespace {

using teste::Legivel;
using Envios = std::vector<std::string>;

// Fixture that takes the terminal the console keeps for the loopback address and points its
// Cliente at a fake connection, so every send the console makes is recorded in conexao.envios.
class Saida : public ::testing::Test {
protected:
    Saida()
    {
        terminal = &console.ObtemTerminal("127.0.0.1");
        terminal->Cliente = &conexao;
    }
    // Each recorded send is turned into readable text, such as "\\e[H", so expectations stay
    // legible. The vector keeps one entry per send, so a comparison also checks how many sends a
    // command made.
    std::vector<std::string> Enviados() const
    {
        std::vector<std::string> legiveis;
        for (const auto& e : conexao.envios) legiveis.push_back(Legivel(e));
        return legiveis;
    }

    TFTerminal console;
    teste::FakeConexao conexao;
    TTerminal* terminal = nullptr;
};

TEST_F(Saida, EnviaSendsTheTextUnchangedInOneSend)
{
    // An empty text makes no send at all, not an empty one.
    console.Envia(*terminal, "");
    EXPECT_TRUE(conexao.envios.empty());
    // The length-taking constructor keeps the embedded NUL and the high bytes; a plain C string
    // would stop after "A". Envia must pass all 4 bytes through unchanged.
    console.Envia(*terminal, std::string("A\0\xe7\x80", 4));
    ASSERT_EQ(conexao.envios.size(), 1u);
    EXPECT_EQ(conexao.envios[0], std::string("A\0\xe7\x80", 4));
}

TEST_F(Saida, PosicionaCursorWritesAtLeastTwoDigits)
{
    // Row and column are written with at least two digits. Wider values such as 100 or 255 are
    // written in full, and 0 becomes "00".
    const struct {
        std::uint8_t linha, coluna;
        const char* bytes;
    } casos[] = {{1, 1, "\\e[01;01H"},   {2, 10, "\\e[02;10H"}, {9, 99, "\\e[09;99H"},
                 {100, 5, "\\e[100;05H"}, {24, 255, "\\e[24;255H"}, {0, 0, "\\e[00;00H"}};
    for (const auto& c : casos) {
        // Clears the earlier cases' sends, so each case sees only its own.
        conexao.Esquece();
        console.PosicionaCursor(*terminal, c.linha, c.coluna);
        EXPECT_EQ(Enviados(), Envios{c.bytes});
    }
}

TEST_F(Saida, LimpaTelaIsTwoSends)
{
    console.LimpaTela(*terminal);
    // The clear goes out as two separate sends: the clear sequence first, then the cursor move to
    // 01;01.
    EXPECT_EQ(Enviados(), (Envios{"\\e[H\\e[J", "\\e[01;01H"}));
}

TEST_F(Saida, SolicitaPesoAlwaysUsesSerial0)
{
    // Whatever rgSerial has selected, including -1 for none, the weight request carries the serial
    // 0 selection.
    for (int porta : {0, 1, 2, -1}) {
        conexao.Esquece();
        console.rgSerial.DefineItemIndex(porta);
        console.SolicitaPeso(*terminal);
        EXPECT_EQ(Enviados(), Envios{"\\e[?24h\\e[5i\\x05\\e[4i"});
        ASSERT_EQ(conexao.envios.size(), 1u);
        // 6 bytes of selection, 4 to open the block, 1 byte of poll and 4 to close it make 15, all
        // in a single send.
        EXPECT_EQ(conexao.envios[0].size(), 15u);
    }
}

TEST_F(Saida, ImprimeLinhaThroughTheChosenPortInOneBlock)
{
    // With ImprimeCupom on, the line goes out as one block after the port rgSerial picked: index 0
    // selects with ?24h, 1 with ?24r and 2 with ?24l. With -1 nothing is sent, and an empty text
    // still makes an empty block.
    terminal->ImprimeCupom = true;
    const struct {
        int porta;
        const char* texto;
        Envios esperado;
    } casos[] = {
        {0, "OPERADOR: ANA", {"\\e[?24h\\e[5iOPERADOR: ANA\\e[4i"}},
        {1, "", {"\\e[?24r\\e[5i\\e[4i"}},
        {2, "CAFE - 2", {"\\e[?24l\\e[5iCAFE - 2\\e[4i"}},
        {-1, "perdido", {}},
    };
    for (const auto& c : casos) {
        conexao.Esquece();
        console.rgSerial.DefineItemIndex(c.porta);
        console.ImprimeLinha(*terminal, c.texto);
        EXPECT_EQ(Enviados(), c.esperado) << c.porta;
    }
    // While printing is on, no line is kept in Memo1, not even the one lost with port -1.
    EXPECT_EQ(console.Memo1.Quantidade(), 0u);
}

TEST_F(Saida, ImprimeLinhaWithPrintingOffGoesToMemo1)
{
    // With printing off, each line is kept in Memo1 in order, empty lines included, and nothing is
    // sent.
    terminal->ImprimeCupom = false;
    console.ImprimeLinha(*terminal, "OPERADOR: ANA");
    console.ImprimeLinha(*terminal, "");
    EXPECT_TRUE(conexao.envios.empty());
    EXPECT_EQ(console.Memo1.Linhas(), (std::vector<std::string>{"OPERADOR: ANA", ""}));
}

TEST_F(Saida, NothingIsSentWithoutAConnection)
{
    // With no Cliente, every output command is dropped without a send.
    terminal->Cliente = nullptr;
    console.LimpaTela(*terminal);
    console.Envia(*terminal, "X");
    EXPECT_TRUE(conexao.envios.empty());
}

}  // namespace
}  // namespace pdv
