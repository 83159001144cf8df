// Connection events, the tick and the server control, driven through fakes.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>

#include "apoio/Fakes.h"
#include "console/Erro.h"
#include "console/TFTerminal.h"
#include "Tela.h"

namespace pdv {
namespace {

using teste::FakeConexao;

// Each test gets its own temporary data folder, named from the run's seed and the test name,
// holding one operator and one product. The console reads from it and talks to a fake server
// already marked active. The destructor removes the folder.
class Eventos : public ::testing::Test {
protected:
    Eventos()
    {
        pasta = std::filesystem::temp_directory_path() /
                ("pdv-eventos-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(pasta);
        std::ofstream(pasta / "Usuario.txt") << "00042 CAIXA NOVE\r\n";
        std::ofstream(pasta / "Produto.txt") << "00123 ARROZ TIPO 1 5KG        12.90 0\r\n";
        console.PastaDados = pasta.string();
        console.servidor = &servidor;
        servidor.ativo = true;
    }
    ~Eventos() override { std::filesystem::remove_all(pasta); }

    // Connections are held by unique_ptr so references handed out stay valid as the vector grows.
    // Each one is listed in the fake server before the connect event reaches the console.
    FakeConexao& Conecta(const std::string& endereco)
    {
        conexoes.push_back(std::make_unique<FakeConexao>(endereco));
        FakeConexao& c = *conexoes.back();
        servidor.conexoes.push_back(&c);
        console.servidorClientConnect(c);
        return c;
    }
    // The disconnect event is delivered while the connection is still in the server's list; only
    // then is it taken out.
    void Desconecta(FakeConexao& c)
    {
        console.servidorClientDisconnect(c);
        std::erase(servidor.conexoes, &c);
    }
    // Replays every byte sent to the connection into a terminal screen, so tests check rows and
    // cursor rather than raw escapes.
    static vt::TTela TelaDe(const FakeConexao& c)
    {
        vt::TTela tela;
        tela.Escreve(c.Tudo());
        return tela;
    }

    std::filesystem::path pasta;
    TFTerminal console;
    teste::FakeServidor servidor;
    std::vector<std::unique_ptr<FakeConexao>> conexoes;
};

// The first send clears the screen. The cursor ends at column 10, right after the nine characters
// of "OPERADOR:".
TEST_F(Eventos, ConnectListsTheTerminalAndDrawsTheLogin)
{
    FakeConexao& c = Conecta("10.0.0.7");
    EXPECT_EQ(console.lstConexao.Linhas(), std::vector<std::string>{"10.0.0.7"});
    ASSERT_EQ(console.ListaTerminais.size(), 1u);
    TTerminal* t = console.LocalizaTerminal("10.0.0.7");
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->Cliente, &c);
    EXPECT_EQ(c.Dados, t);
    EXPECT_EQ(teste::Legivel(c.envios.at(0)), "\\e[H\\e[J");
    const auto tela = TelaDe(c);
    EXPECT_EQ(tela.Linha(1), "OPERADOR:");
    EXPECT_EQ(tela.Linha(2), "F1-LISTA COMPLETA");
    EXPECT_EQ(tela.LinhaCursor(), 1);
    EXPECT_EQ(tela.ColunaCursor(), 10);
}

// Each read runs one step per received byte, then one step with SemTecla. A NUL byte is itself
// seen as SemTecla, so "\0" gives two such steps. Afterwards Tecla always holds SemTecla.
TEST_F(Eventos, AReadRunsOneStepPerByteAndOneMore)
{
    // At the login field every step hands its key to the editor, which traces it on Memo1.
    FakeConexao& c = Conecta("10.0.0.7");
    const struct {
        std::string recebido;
        std::vector<std::string> passos;
    } casos[] = {
        {"ab", {"A", "B", SemTecla}},
        {"", {SemTecla}},
        {std::string(1, '\0'), {SemTecla, SemTecla}},
        {"z\xe7{", {"Z", "\xe7", "{", SemTecla}},
    };
    for (const auto& caso : casos) {
        console.Memo1.Limpa();
        console.servidorClientRead(c, caso.recebido);
        EXPECT_EQ(console.Memo1.Linhas(), caso.passos) << teste::Legivel(caso.recebido);
        EXPECT_EQ(c.Dados->Tecla, SemTecla);
    }
}

// The byte 0x80 is traced unchanged, and the extra step after it draws the list, whose first entry
// is the operator written by the fixture.
TEST_F(Eventos, F1ReachesTheDialogueUnchanged)
{
    FakeConexao& c = Conecta("10.0.0.7");
    c.Esquece();
    console.servidorClientRead(c, "\x80");
    EXPECT_EQ(console.Memo1.Linhas().front(), "\x80");
    EXPECT_EQ(TelaDe(c).Linha(3), "00042 CAIXA NOVE");  // the list, drawn by the extra step
}

// A connection that never went through the connect event has no record, so its bytes are dropped
// and nothing is sent.
TEST_F(Eventos, AReadWithoutARecordRunsNoStep)
{
    FakeConexao solta("10.0.0.9");
    console.servidorClientRead(solta, "123");
    EXPECT_TRUE(console.Memo1.Linhas().empty());
    EXPECT_TRUE(solta.envios.empty());
}

// Each tick lowers a positive Tempo by one. From 3, two ticks leave 1 and the third reaches 0 and
// runs one step. Later ticks leave 0 alone, and a negative Tempo is never touched.
TEST_F(Eventos, TheTickCountsDownAndStepsAtZero)
{
    FakeConexao& a = Conecta("10.0.0.1");
    FakeConexao& b = Conecta("10.0.0.2");
    console.servidorClientRead(a, "");  // leaves the no-input marker in Tecla, as every read does
    a.Dados->Tempo = 3;
    b.Dados->Tempo = -1;
    console.Memo1.Limpa();
    console.Timer1Timer();
    console.Timer1Timer();
    EXPECT_EQ(a.Dados->Tempo, 1);
    EXPECT_TRUE(console.Memo1.Linhas().empty());
    console.Timer1Timer();
    EXPECT_EQ(console.Memo1.Linhas(), std::vector<std::string>{SemTecla});  // one step, at the login field
    console.Timer1Timer();
    EXPECT_EQ(console.Memo1.Quantidade(), 1u);
    EXPECT_EQ(a.Dados->Tempo, 0);
    EXPECT_EQ(b.Dados->Tempo, -1);
}

// Disconnecting frees the record, clears the connection's Dados and removes exactly one row.
// Reconnecting from the address builds a fresh record with no items.
TEST_F(Eventos, DisconnectReleasesTheRecordAndOneRow)
{
    FakeConexao& a = Conecta("10.0.0.1");
    Conecta("10.0.0.2");
    const auto enviados = a.envios.size();
    Desconecta(a);
    EXPECT_EQ(console.LocalizaTerminal("10.0.0.1"), nullptr);
    EXPECT_EQ(a.Dados, nullptr);
    EXPECT_EQ(console.lstConexao.Linhas(), std::vector<std::string>{"10.0.0.2"});
    EXPECT_EQ(a.envios.size(), enviados);  // nothing is sent to a closing connection
    FakeConexao& de_novo = Conecta("10.0.0.1");
    EXPECT_NE(de_novo.Dados, nullptr);
    EXPECT_TRUE(de_novo.Dados->Itens.empty());
}

// A second connection from the same address reuses the record, becomes its Cliente and restarts
// the login there, yet the list shows two rows. Dropping the newer one hands Cliente back to the
// older. The record goes only with the last connection.
TEST_F(Eventos, ASharedRecordLivesUntilItsLastConnectionEnds)
{
    FakeConexao& velha = Conecta("10.0.0.5");
    velha.Dados->Tempo = 0;
    FakeConexao& nova = Conecta("10.0.0.5");
    TTerminal* t = nova.Dados;
    EXPECT_EQ(velha.Dados, t);
    EXPECT_EQ(console.ListaTerminais.size(), 1u);
    EXPECT_EQ(console.lstConexao.Linhas(), (std::vector<std::string>{"10.0.0.5", "10.0.0.5"}));
    EXPECT_EQ(TelaDe(nova).Linha(1), "OPERADOR:");  // the dialogue restarts on the newer one
    EXPECT_EQ(t->Cliente, &nova);

    t->Tempo = 2;  // counted down once per tick, though two connections refer to it
    console.Timer1Timer();
    EXPECT_EQ(t->Tempo, 1);

    Desconecta(nova);
    EXPECT_EQ(console.LocalizaTerminal("10.0.0.5"), t);
    EXPECT_EQ(t->Cliente, &velha);
    EXPECT_EQ(console.lstConexao.Linhas(), std::vector<std::string>{"10.0.0.5"});
    Desconecta(velha);
    EXPECT_EQ(console.LocalizaTerminal("10.0.0.5"), nullptr);
    EXPECT_TRUE(console.lstConexao.Linhas().empty());
}

// With the server active, the action stops it. Each terminal is greeted in reverse connect order
// with a clear, a cursor home and the message. Then every record and row is released, the server
// closes once, and the action shows "Conectar" again.
TEST_F(Eventos, StopGreetsEveryTerminalMostRecentFirst)
{
    std::vector<std::string> ordem;
    for (const char* endereco : {"10.0.0.1", "10.0.0.2", "10.0.0.3"}) {
        FakeConexao& c = Conecta(endereco);
        c.antesDeEnviar = [&ordem, &c](std::string_view bytes) { ordem.push_back(c.endereco + " " + std::string(bytes)); };
    }
    console.actConectaExecute();
    const std::vector<std::string> esperado{
        "10.0.0.3 \x1b[H\x1b[J", "10.0.0.3 \x1b[01;01H", "10.0.0.3 SERVIDOR DESCONECTADO",
        "10.0.0.2 \x1b[H\x1b[J", "10.0.0.2 \x1b[01;01H", "10.0.0.2 SERVIDOR DESCONECTADO",
        "10.0.0.1 \x1b[H\x1b[J", "10.0.0.1 \x1b[01;01H", "10.0.0.1 SERVIDOR DESCONECTADO"};
    EXPECT_EQ(ordem, esperado);
    EXPECT_TRUE(console.ListaTerminais.empty());
    EXPECT_TRUE(console.lstConexao.Linhas().empty());
    EXPECT_FALSE(servidor.Ativo());
    EXPECT_EQ(servidor.fechamentos, 1);
    EXPECT_EQ(console.actConecta.ImageIndex, 0);
    EXPECT_EQ(console.actConecta.Hint, "Conectar");
    for (const auto& c : conexoes) EXPECT_EQ(c->Dados, nullptr);
    // The tick keeps running after the stop and must cope with an empty terminal list.
    console.Timer1Timer();  // the tick goes on and finds no connections
}

// A shared record is greeted once, through its current Cliente (the newer connection), and
// released once.
TEST_F(Eventos, StopGreetsAndReleasesASharedRecordOnce)
{
    FakeConexao& velha = Conecta("10.0.0.5");
    FakeConexao& nova = Conecta("10.0.0.5");
    velha.Esquece();
    nova.Esquece();
    console.ParaServidor();
    EXPECT_EQ(TelaDe(nova).Linha(1), "SERVIDOR DESCONECTADO");
    EXPECT_TRUE(velha.envios.empty());
    EXPECT_EQ(velha.Dados, nullptr);
    EXPECT_EQ(nova.Dados, nullptr);
    EXPECT_TRUE(console.ListaTerminais.empty());
}

TEST_F(Eventos, AFailingGreetingEndsTheStopAtThatTerminal)
{
    FakeConexao& a = Conecta("10.0.0.1");
    FakeConexao& b = Conecta("10.0.0.2");
    b.antesDeEnviar = [](std::string_view) { throw TErro("Windows socket error: Connection reset by peer (104), on API 'send'"); };
    EXPECT_THROW(console.ParaServidor(), TErro);
    EXPECT_NE(a.Dados, nullptr);  // not reached: still connected with its record
    EXPECT_TRUE(servidor.Ativo());
    EXPECT_EQ(console.lstConexao.Quantidade(), 2u);
}

// Reuses the event fixture for tests of the start and stop action.
class Controle : public Eventos {};

// The port must be a whole integer with no trailing blank, from 1 to 65535. A rejected port raises
// before anything changes: no action notice, no open, and the icon stays on start.
TEST_F(Controle, ABadPortChangesNothing)
{
    servidor.ativo = false;
    const struct {
        const char* porta;
        const char* mensagem;
    } casos[] = {
        {"abc", "'abc' is not a valid integer value"},
        {"", "'' is not a valid integer value"},
        {"1001 ", "'1001 ' is not a valid integer value"},
        {"0", "'0' is not a valid port number: use a number from 1 to 65535"},
        {"65536", "'65536' is not a valid port number: use a number from 1 to 65535"},
    };
    int avisos = 0;
    console.AoMudarAcao = [&] { ++avisos; };
    for (const auto& c : casos) {
        console.edPorta = c.porta;
        try {
            console.actConectaExecute();
            ADD_FAILURE() << "started with " << c.porta;
        } catch (const TErro& e) {
            EXPECT_EQ(std::string(e.what()), c.mensagem);
        }
    }
    EXPECT_EQ(avisos, 0);
    EXPECT_EQ(servidor.aberturas, 0);
    EXPECT_EQ(servidor.porta, 0);
    EXPECT_EQ(console.actConecta.ImageIndex, 0);
}

// A bind failure still leaves the action showing "Desconectar" with index 1, though the server is
// not active. The next execute therefore tries to start again and rereads the port, opening at
// 2001 as the second attempt. The one after that stops it.
TEST_F(Controle, ABindFailureLeavesStartFailedAndARetryReadsThePortAgain)
{
    servidor.ativo = false;
    servidor.falhaAoAbrir = "Windows socket error: Address already in use (98), on API 'bind'";
    console.edPorta = "1001";
    EXPECT_THROW(console.actConectaExecute(), TErro);
    EXPECT_FALSE(servidor.Ativo());
    EXPECT_EQ(console.actConecta.ImageIndex, 1);
    EXPECT_EQ(console.actConecta.Hint, "Desconectar");

    servidor.falhaAoAbrir.clear();
    console.edPorta = "2001";
    console.actConectaExecute();
    EXPECT_TRUE(servidor.Ativo());
    EXPECT_EQ(servidor.porta, 2001);
    EXPECT_EQ(servidor.aberturas, 2);

    console.actConectaExecute();
    EXPECT_FALSE(servidor.Ativo());
    EXPECT_EQ(console.actConecta.ImageIndex, 0);
}

// Closing the form greets connected terminals, frees the records and stops the server.
TEST_F(Controle, FormDestroyGreetsAndFreesEverything)
{
    FakeConexao& a = Conecta("10.0.0.1");
    console.FormDestroy();
    EXPECT_EQ(TelaDe(a).Linha(1), "SERVIDOR DESCONECTADO");
    EXPECT_TRUE(console.ListaTerminais.empty());
    EXPECT_FALSE(servidor.Ativo());
}

}  // namespace
}  // namespace pdv
