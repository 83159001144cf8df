// The whole server over loopback: the core's handlers behind real sockets and a short tick.
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

#include "apoio/Caixa.h"
#include "apoio/TerminalRede.h"
#include "plataforma/Rede.h"
#include "plataforma/Console.h"

namespace pdv::teste {
namespace {

using vt::Porta;

class PontaAPonta : public ::testing::Test {
protected:
    PontaAPonta()
    {
        // Set before the console exists: it reads the tick's period once, at its creation.
        qputenv("PDV_TIQUE_MS", "20");
        // The variable exists only while this console is built, so consoles created elsewhere keep
        // their normal tick. A 20 ms tick makes the three-tick holds take about 60 ms.
        console = std::make_unique<plataforma::TConsole>();
        qunsetenv("PDV_TIQUE_MS");
        // Two operators, codes 42 and 7, in the file's zero-padded column.
        dados.Escreve("Usuario.txt", "00042 CAIXA NOVE\r\n00007 MARIA\r\n");
        // Product 123 is sold by unit at 7.50; product 456 is weighable at 39.90.
        dados.Escreve("Produto.txt", PastaDeDados::Produto(123, "CAFE", "7.50", false) +
                                         PastaDeDados::Produto(456, "QUEIJO PRATO", "39.90", true));
        nucleo().PastaDados = dados.Caminho();
        nucleo().edPorta = std::to_string(porta);
        // Failures are collected instead of shown in a box, so tests can assert there were none.
        console->Falhas().Mostra = [this](const std::string& m) { falhas.push_back(m); };
        // Counts only row removals from the connection list, which tells whether disconnect
        // handling ran.
        nucleo().lstConexao.Observa([this](TListaTexto::Mudanca m, std::size_t, const std::string&) {
            if (m == TListaTexto::Mudanca::Removida) ++remocoes;
        });
    }

    void SetUp() override
    {
        console->Conecta();
        // The first failure text, if any, explains why listening did not start.
        ASSERT_TRUE(console->Servidor().Ativo()) << (falhas.empty() ? "" : falhas[0]);
    }

    TFTerminal& nucleo() { return console->Nucleo(); }

    // A till connected and showing the login screen.
    std::unique_ptr<TTerminalRede> Terminal(const std::string& origem, int bufferRecepcao = 0)
    {
        auto t = std::make_unique<TTerminalRede>(origem, porta, bufferRecepcao);
        EXPECT_TRUE(t->EsperaLinha(1, "OPERADOR:")) << origem;
        return t;
    }

    // Logs in as CAIXA NOVE: the product screen follows.
    void Entra(TTerminalRede& t)
    {
        t.Digita("42\r");
        ASSERT_TRUE(t.EsperaLinha(2, "PRODUTO:"));
    }

    std::vector<std::string> Linhas(const TListaTexto& lista) { return lista.Linhas(); }

    // Each test draws a fresh free port; it is set before the constructor body copies it into
    // edPorta.
    int porta = PortaLivre();
    PastaDeDados dados;
    std::unique_ptr<plataforma::TConsole> console;
    std::vector<std::string> falhas;
    int remocoes = 0;
};

TEST_F(PontaAPonta, ConnectingTillGetsTheLoginScreenAndARow)
{
    auto t = Terminal("127.0.0.2");
    EXPECT_EQ(t->Linha(2), "F1-LISTA COMPLETA");
    EXPECT_EQ(Linhas(nucleo().lstConexao), std::vector<std::string>{"127.0.0.2"});
    ASSERT_EQ(nucleo().ListaTerminais.size(), 1u);
    EXPECT_EQ(nucleo().ListaTerminais[0]->Endereco, "127.0.0.2");
}

TEST_F(PontaAPonta, WholeSaleWithAWeighedItemAndTheReceiptOnThePrinter)
{
    // Receipts go to interface 1, serial 1.
    nucleo().rgSerial.DefineItemIndex(1);
    auto t = Terminal("127.0.0.2");
    Entra(*t);
    EXPECT_EQ(t->Linha(1), "V.TOTAL: 0.00");

    t->Digita("123\r");
    ASSERT_TRUE(t->EsperaLinha(2, "QTD:"));
    EXPECT_EQ(t->Linha(1), "CAFE");
    t->Digita("2\r");
    ASSERT_TRUE(t->EsperaLinha(1, "V.TOTAL: 15.00"));

    // The scale answers the poll through the socket, as the till's serial 0 does.
    t->Peso = "01234";
    t->Digita("456\r");
    // The weight "01234" is read as 1.234 kg. 39.90 x 1.234 = 49.2366 rounds to 49.24, and 15.00 +
    // 49.24 = 64.24.
    ASSERT_TRUE(t->EsperaLinha(1, "V.TOTAL: 64.24"));  // 15 + 39.90 x 1.234
    // At least one ENQ reached the scale.
    EXPECT_GE(t->Consultas, 1);

    t->Digita("\r");
    ASSERT_TRUE(t->EsperaLinha(1, "IMPRIMIR ?"));
    t->Digita("1");
    ASSERT_TRUE(t->EsperaLinha(1, "VENDA FINALIZADA"));
    // Each receipt line is its own block on serial 1, in order; the second line is empty.
    EXPECT_EQ(t->Impressos(Porta::Serial1),
              (std::vector<std::string>{"OPERADOR: CAIXA NOVE", "", "CAFE - 2 - R$ 7.50 - R$ 15.00",
                                        "QUEIJO PRATO - 1.234 kg - 01234 - R$ 39.90 - R$ 49.24"}));
    // With printing on, nothing falls back to the print simulator pane.
    EXPECT_TRUE(nucleo().Memo1.Linhas().empty());
    // The login returns by itself three ticks later.
    EXPECT_TRUE(t->EsperaLinha(1, "OPERADOR:"));
    EXPECT_TRUE(falhas.empty());
}

TEST_F(PontaAPonta, ReadOfSeveralKeysInOnePacketRunsOneStepPerKeyAndOneMore)
{
    auto t = Terminal("127.0.0.2");
    // Code and Enter arrive in one read, so the extra step after the completed field draws the
    // next screen without another key.
    t->Digita("42\r");  // one packet: the extra step draws the product screen at once
    ASSERT_TRUE(t->EsperaLinha(2, "PRODUTO:"));
    const std::size_t antes = nucleo().Memo1.Quantidade();
    t->Digita("1a");  // the field editor traces each key, upper-cased, and the no-input step
    ASSERT_TRUE(Espera([&] { return nucleo().Memo1.Quantidade() == antes + 3; }));
    const auto& linhas = nucleo().Memo1.Linhas();
    // "1a" gives three trace lines: "1", "A" upper-cased, and a single NUL for the extra no-input
    // step.
    EXPECT_EQ(std::vector<std::string>(linhas.end() - 3, linhas.end()),
              (std::vector<std::string>{"1", "A", std::string(1, '\0')}));
    EXPECT_TRUE(t->EsperaLinha(2, "PRODUTO: 1"));
}

TEST_F(PontaAPonta, TickRedrawsTheLoginAfterTheNotFoundHold)
{
    auto t = Terminal("127.0.0.2");
    t->Digita("9\r");
    ASSERT_TRUE(t->EsperaLinha(1, "OPERADOR NAO"));
    EXPECT_EQ(t->Linha(2), "ENCONTRADO");
    // No key is sent; the ticks alone bring the login back.
    EXPECT_TRUE(t->EsperaLinha(1, "OPERADOR:"));  // no key: the third tick draws it
}

TEST_F(PontaAPonta, TwoConnectionsFromOneAddressShareTheRecordUntilTheLastEnds)
{
    auto primeiro = Terminal("127.0.0.1");
    auto segundo = Terminal("127.0.0.1");
    EXPECT_EQ(Linhas(nucleo().lstConexao), (std::vector<std::string>{"127.0.0.1", "127.0.0.1"}));
    ASSERT_EQ(nucleo().ListaTerminais.size(), 1u);

    // Keys of the older drive the record; everything goes to the newer.
    primeiro->Digita("42\r");
    // The result of the older till's keys is shown on the newer till's screen.
    ASSERT_TRUE(segundo->EsperaLinha(2, "PRODUTO:"));

    segundo->Fecha();
    ASSERT_TRUE(Espera([&] { return nucleo().lstConexao.Quantidade() == 1; }));
    // The record stays while any connection from its address remains.
    ASSERT_EQ(nucleo().ListaTerminais.size(), 1u);  // still used by the older
    primeiro->Digita("\x1b");                        // leaves the sale: login again
    EXPECT_TRUE(primeiro->EsperaLinha(1, "OPERADOR:"));

    primeiro->Fecha();
    ASSERT_TRUE(Espera([&] { return nucleo().lstConexao.Quantidade() == 0; }));
    EXPECT_TRUE(nucleo().ListaTerminais.empty());
    EXPECT_TRUE(falhas.empty());
}

class PontaAPontaFim : public PontaAPonta, public ::testing::WithParamInterface<bool> {};

TEST_P(PontaAPontaFim, TillLeavingMidSaleReleasesItsRecordAndRowAtOnce)
{
    // true ends the connection with a reset, false with an orderly close.
    const bool reset = GetParam();
    auto fica = Terminal("127.0.0.2");
    auto sai = Terminal("127.0.0.3");
    Entra(*sai);
    sai->Digita("123\r");
    ASSERT_TRUE(sai->EsperaLinha(2, "QTD:"));
    if (reset) sai->Reseta();
    else sai->Fecha();
    ASSERT_TRUE(Espera([&] { return nucleo().lstConexao.Quantidade() == 1; }));
    EXPECT_EQ(Linhas(nucleo().lstConexao), std::vector<std::string>{"127.0.0.2"});
    ASSERT_EQ(nucleo().ListaTerminais.size(), 1u);
    EXPECT_EQ(nucleo().ListaTerminais[0]->Endereco, "127.0.0.2");
    // The server also drops the closed connection, not just the row and the record.
    EXPECT_EQ(console->Servidor().QuantidadeConexoes(), 1);
    Entra(*fica);  // the other till goes on
    EXPECT_TRUE(falhas.empty()) << falhas[0];
}

INSTANTIATE_TEST_SUITE_P(Fins, PontaAPontaFim, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Reset" : "Ordenado"; });

TEST_F(PontaAPonta, StopGreetsEveryTillAndEmptiesTheListWithoutDisconnectHandling)
{
    std::vector<std::unique_ptr<TTerminalRede>> terminais;
    for (const char* origem : {"127.0.0.2", "127.0.0.3", "127.0.0.4"}) terminais.push_back(Terminal(origem));
    Entra(*terminais[1]);

    // Pressing the button while listening stops the server.
    console->Conecta();  // the button while listening: stop
    EXPECT_FALSE(console->Servidor().Ativo());
    EXPECT_EQ(nucleo().lstConexao.Quantidade(), 0u);
    EXPECT_TRUE(nucleo().ListaTerminais.empty());
    EXPECT_EQ(console->Servidor().QuantidadeConexoes(), 0);
    for (auto& t : terminais) {
        ASSERT_TRUE(t->EsperaFim());
        EXPECT_EQ(t->Linha(1), "SERVIDOR DESCONECTADO");
        EXPECT_EQ(t->Linha(2), "");
        // The raw bytes end with the clear-screen sequence and the cursor moved to 01;01, as
        // LimpaTela and PosicionaCursor send them, followed by the text.
        EXPECT_TRUE(t->Recebido().ends_with("\x1b[H\x1b[J\x1b[01;01HSERVIDOR DESCONECTADO"));
    }
    // Gives any late disconnect events time to run before the removal count is checked.
    QTest::qWait(50);
    EXPECT_EQ(remocoes, 0);  // no disconnect handling ran
    EXPECT_TRUE(falhas.empty());
    EXPECT_EQ(nucleo().actConecta.Hint, "Conectar");
}

TEST_F(PontaAPonta, TillThatNeverReadsIsDroppedAndTheOthersGoOn)
{
    // Five operators with very long names: every F1 list sends about 1.5 MB.
    std::string usuarios;
    // Each line is "0000" plus the digit, a blank and 300000 N: five lines of about 300 KB.
    for (int i = 1; i <= 5; ++i) usuarios += "0000" + std::to_string(i) + " " + std::string(300000, 'N') + "\r\n";
    dados.Escreve("Usuario.txt", usuarios);
    // A 4096-byte receive buffer makes the server's unsent backlog for this till build up soon.
    auto surdo = Terminal("127.0.0.2", 4096);
    auto vizinho = Terminal("127.0.0.3");
    // 0x80 is the byte this test sends as F1.
    surdo->Digita("\x80");  // F1: the list, which the till never reads
    ASSERT_TRUE(Espera([&] { return nucleo().lstConexao.Quantidade() == 1; }));
    EXPECT_EQ(Linhas(nucleo().lstConexao), std::vector<std::string>{"127.0.0.3"});
    ASSERT_EQ(nucleo().ListaTerminais.size(), 1u);
    // Dropping the till ran disconnect handling exactly once.
    EXPECT_EQ(remocoes, 1);
    // Short file again, so the neighbour's login does not send a large list.
    dados.Escreve("Usuario.txt", "00042 CAIXA NOVE\r\n");
    Entra(*vizinho);
    EXPECT_TRUE(falhas.empty());
}

TEST_F(PontaAPonta, FailingHandlerIsReportedAndTheServerGoesOn)
{
    // Without the product file, the lookup after login fails in the handler.
    dados.Remove("Produto.txt");
    auto t = Terminal("127.0.0.2");
    Entra(*t);
    t->Digita("123\r");
    ASSERT_TRUE(Espera([&] { return !falhas.empty(); }));
    EXPECT_TRUE(falhas[0].starts_with("Cannot open file \"")) << falhas[0];
    EXPECT_TRUE(falhas[0].find("Produto.txt") != std::string::npos) << falhas[0];
    auto outro = Terminal("127.0.0.3");  // still accepting and serving
    // Both rows are present, so the server is still accepting after the failure.
    EXPECT_EQ(nucleo().lstConexao.Quantidade(), 2u);
}

}  // namespace
}  // namespace pdv::teste
