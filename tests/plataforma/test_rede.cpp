// The socket layer on its own: order of connections, reads, disconnects, bounded output, close.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <QTest>
#include <algorithm>
#include <map>
#include <memory>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "apoio/TerminalRede.h"
#include "console/Erro.h"
#include "plataforma/Falhas.h"
#include "plataforma/Rede.h"

namespace pdv::teste {
namespace {

using plataforma::TConexaoRede;
using plataforma::TServidorRede;

// Starts a real server on a free port. Its handlers log every connect and disconnect in eventos_,
// collect the bytes read in lido_ by remote address, and pass events on to the optional aoConectar
// and aoLer hooks. A test sets those hooks before connecting.
class Rede : public ::testing::Test {
protected:
    void SetUp() override
    {
        plataforma::TEventosRede eventos;
        eventos.AoConectar = [this](TConexao& c) {
            eventos_.push_back("conecta " + c.EnderecoRemoto());
            if (aoConectar) aoConectar(c);
        };
        eventos.AoLer = [this](TConexao& c, std::string_view bytes) {
            lido_[c.EnderecoRemoto()] += bytes;
            // dentroDeManipulador_ is true only while the read hook runs, which lets the
            // disconnect handler tell whether it was called from inside that hook.
            dentroDeManipulador_ = true;
            if (aoLer) aoLer(c, bytes);
            dentroDeManipulador_ = false;
        };
        eventos.AoDesconectar = [this](TConexao& c) {
            EXPECT_FALSE(dentroDeManipulador_) << "disconnect handled inside the handler that sent";
            // The core reads the address and walks the connections during this handler.
            bool contada = false;
            // The closing connection must still be counted among the server's connections while
            // its own disconnect event runs.
            for (int i = 0; i < servidor->QuantidadeConexoes(); ++i) contada |= servidor->Conexao(i) == &c;
            EXPECT_TRUE(contada);
            eventos_.push_back("desconecta " + c.EnderecoRemoto());
        };
        servidor = std::make_unique<TServidorRede>(std::move(eventos));
        servidor->DefinePorta(porta);
        servidor->Abre();
    }

    // Opens a till from the given loopback address and waits until the server counts one more
    // connection. bufferRecepcao goes to TTerminalRede unchanged.
    std::unique_ptr<TTerminalRede> Conecta(const std::string& origem, int bufferRecepcao = 0)
    {
        const auto antes = servidor->QuantidadeConexoes();
        auto terminal = std::make_unique<TTerminalRede>(origem, porta, bufferRecepcao);
        EXPECT_TRUE(Espera([&] { return servidor->QuantidadeConexoes() == antes + 1; }));
        return terminal;
    }

    int Contagem(const std::string& evento) const { return static_cast<int>(std::count(eventos_.begin(), eventos_.end(), evento)); }

    // The port is chosen when the fixture is built, before SetUp opens the server on it.
    int porta = PortaLivre();
    std::unique_ptr<TServidorRede> servidor;
    std::function<void(TConexao&)> aoConectar;
    std::function<void(TConexao&, std::string_view)> aoLer;
    std::vector<std::string> eventos_;
    std::map<std::string, std::string> lido_;
    bool dentroDeManipulador_ = false;
};

// Connections are indexed in the order they were accepted, not by address, and an index past the
// end gives nullptr.
TEST_F(Rede, KeepsConnectionsInOrderOfAcceptanceWithDottedIPv4Addresses)
{
    auto a = Conecta("127.0.0.2");
    auto b = Conecta("127.0.0.3");
    auto c = Conecta("127.0.0.1");
    ASSERT_EQ(servidor->QuantidadeConexoes(), 3);
    EXPECT_EQ(servidor->Conexao(0)->EnderecoRemoto(), "127.0.0.2");
    EXPECT_EQ(servidor->Conexao(1)->EnderecoRemoto(), "127.0.0.3");
    EXPECT_EQ(servidor->Conexao(2)->EnderecoRemoto(), "127.0.0.1");
    EXPECT_EQ(servidor->Conexao(3), nullptr);
    EXPECT_EQ(eventos_, (std::vector<std::string>{"conecta 127.0.0.2", "conecta 127.0.0.3", "conecta 127.0.0.1"}));
}

// An IPv4-mapped IPv6 address is shown as its dotted IPv4 part, while a plain IPv6 address such as
// ::1 keeps its IPv6 text.
TEST(EnderecoIPv4, ShowsMappedAddressesAsIPv4)
{
    auto seis = [](const char* texto) {
        sockaddr_in6 a{};
        a.sin6_family = AF_INET6;
        inet_pton(AF_INET6, texto, &a.sin6_addr);
        return plataforma::EnderecoIPv4(reinterpret_cast<const sockaddr*>(&a));
    };
    sockaddr_in quatro{};
    quatro.sin_family = AF_INET;
    inet_pton(AF_INET, "10.1.2.3", &quatro.sin_addr);
    EXPECT_EQ(plataforma::EnderecoIPv4(reinterpret_cast<const sockaddr*>(&quatro)), "10.1.2.3");
    EXPECT_EQ(seis("::ffff:127.0.0.9"), "127.0.0.9");
    EXPECT_EQ(seis("::1"), "::1");
}

TEST_F(Rede, ReadHandsOverEveryByteUnchanged)
{
    auto t = Conecta("127.0.0.2");
    // Six bytes, among them two high-bit bytes and an embedded NUL. The explicit length keeps the
    // NUL inside the string.
    const std::string teclas("a\x80\xE7\0z\r", 6);
    t->Digita(teclas);
    ASSERT_TRUE(Espera([&] { return lido_["127.0.0.2"].size() == teclas.size(); }));
    EXPECT_EQ(lido_["127.0.0.2"], teclas);  // upper-casing is the core's business
}

// Ordenado ends the till's connection with an orderly close, and Reset ends it with a reset.
enum class Fim { Ordenado, Reset };

class RedeFim : public Rede, public ::testing::WithParamInterface<Fim> {};

TEST_P(RedeFim, PeerEndIsOneDisconnectWithTheConnectionStillCounted)
{
    auto fica = Conecta("127.0.0.2");
    auto sai = Conecta("127.0.0.3");
    if (GetParam() == Fim::Reset) sai->Reseta();
    else sai->Fecha();
    ASSERT_TRUE(Espera([&] { return servidor->QuantidadeConexoes() == 1; }));
    EXPECT_EQ(servidor->Conexao(0)->EnderecoRemoto(), "127.0.0.2");
    // The socket reports both an error and the close; the core hears of it once.
    QTest::qWait(50);
    EXPECT_EQ(Contagem("desconecta 127.0.0.3"), 1);
    EXPECT_EQ(Contagem("desconecta 127.0.0.2"), 0);
}

INSTANTIATE_TEST_SUITE_P(Fins, RedeFim, ::testing::Values(Fim::Ordenado, Fim::Reset),
                         [](const auto& info) { return info.param == Fim::Reset ? "Reset" : "Ordenado"; });

// Builds a byte pattern that varies along the string and depends on the seed, so a lost, repeated
// or reordered block shows in the comparison. Each byte is semente plus a value from 0 to 60; for
// example, for i = 1 the byte is semente + 7.
std::string Padrao(std::size_t tamanho, char semente)
{
    std::string s(tamanho, '\0');
    for (std::size_t i = 0; i < tamanho; ++i) s[i] = static_cast<char>(semente + (i * 7 + i / 251) % 61);
    return s;
}

TEST_F(Rede, SendsThatTheSocketCannotTakeAtOnceArriveWholeAndInOrder)
{
    // Nine sends, 900 KiB in all: far more than the kernel takes at once for a till that is
    // not reading yet, but under the limit.
    std::string esperado;
    // The whole 900 KiB is queued inside the connect handler, before the till reads anything.
    aoConectar = [&](TConexao& c) {
        for (char semente = 'A'; semente < 'A' + 9; ++semente) {
            const std::string parte = Padrao(100 * 1024, semente);
            c.Envia(parte);
            esperado += parte;
        }
    };
    auto t = Conecta("127.0.0.2", 4096);
    auto& conexao = static_cast<TConexaoRede&>(*servidor->Conexao(0));
    // When Conecta returns, part of the data must still be queued on the server side.
    EXPECT_GT(conexao.SaidaPendente(), 0);
    // The till reads each time the condition is checked, for up to 10 seconds.
    ASSERT_TRUE(Espera([&] {
        t->Le();
        return t->Recebido().size() >= esperado.size();
    }, 10000));
    EXPECT_TRUE(t->Recebido() == esperado);
    EXPECT_EQ(conexao.Estado(), TConexaoRede::Situacao::Aberta);
    EXPECT_EQ(Contagem("desconecta 127.0.0.2"), 0);
}

TEST_F(Rede, TillThatNeverReadsIsClosedPastTheLimitAndHandledAfterTheHandler)
{
    auto vizinho = Conecta("127.0.0.3");
    std::size_t maiorPendencia = 0;
    // Forty sends of 64 KiB each pass LimiteSaidaPendente inside one handler. The connection
    // becomes Condenada at once, but its disconnect is reported only after the handler returns.
    aoLer = [&](TConexao& c, std::string_view) {
        auto& q = static_cast<TConexaoRede&>(c);
        for (int i = 0; i < 40; ++i) {  // 2.5 MiB in one handler
            c.Envia(std::string(64 * 1024, 'x'));
            maiorPendencia = std::max(maiorPendencia, q.SaidaPendente());
        }
        EXPECT_EQ(q.Estado(), TConexaoRede::Situacao::Condenada);
        EXPECT_EQ(Contagem("desconecta 127.0.0.2"), 0);
    };
    auto surdo = Conecta("127.0.0.2", 4096);
    surdo->Digita("x");
    ASSERT_TRUE(Espera([&] { return Contagem("desconecta 127.0.0.2") == 1; }));
    // What was sent after the limit was dropped, not kept.
    EXPECT_LE(maiorPendencia, TConexaoRede::LimiteSaidaPendente + 64 * 1024);
    // Only the condemned till is removed; its neighbour stays connected.
    EXPECT_EQ(servidor->QuantidadeConexoes(), 1);
    EXPECT_EQ(servidor->Conexao(0)->EnderecoRemoto(), "127.0.0.3");
    EXPECT_TRUE(surdo->EsperaFim());
    QTest::qWait(50);
    EXPECT_EQ(Contagem("desconecta 127.0.0.2"), 1);
}

// Fecha empties the connection list at once and raises no disconnect events. Each till still
// receives the text queued for it before the close, and then sees its connection end.
TEST_F(Rede, CloseDropsEveryConnectionWithoutEventsButDeliversWhatWasSent)
{
    std::vector<std::unique_ptr<TTerminalRede>> terminais;
    for (const char* origem : {"127.0.0.2", "127.0.0.3", "127.0.0.4"}) terminais.push_back(Conecta(origem));
    for (int i = 0; i < 3; ++i) servidor->Conexao(i)->Envia("TCHAU " + std::to_string(i));
    servidor->Fecha();
    EXPECT_EQ(servidor->QuantidadeConexoes(), 0);
    EXPECT_FALSE(servidor->Ativo());
    for (int i = 0; i < 3; ++i) {
        auto& t = *terminais[static_cast<std::size_t>(i)];
        ASSERT_TRUE(t.EsperaFim());
        EXPECT_EQ(t.Recebido(), "TCHAU " + std::to_string(i));
    }
    // The server's Despedidas count must fall to 0 once the tills have gone.
    EXPECT_TRUE(Espera([&] { return servidor->Despedidas() == 0; }));
    EXPECT_EQ(std::count_if(eventos_.begin(), eventos_.end(), [](const auto& e) { return e.starts_with("desconecta"); }), 0);
    EXPECT_THROW(TTerminalRede("127.0.0.5", porta), std::runtime_error);  // nothing listens
}

// A failed Abre throws TErro with the system's text, number and call name, and leaves the server
// inactive. The same object can then open once the port is free.
TEST_F(Rede, BusyPortFailsWithTheSystemsTextNumberAndCall)
{
    TServidorRede outro(plataforma::TEventosRede{});
    outro.DefinePorta(porta);
    try {
        outro.Abre();
        FAIL() << "opened a port that is in use";
    } catch (const TErro& e) {
        EXPECT_STREQ(e.what(), "Windows socket error: Address already in use (98), on API 'bind'");
    }
    EXPECT_FALSE(outro.Ativo());
    servidor->Fecha();
    outro.Abre();  // a retry once the port is free
    EXPECT_TRUE(outro.Ativo());
}

// Executa catches what the callback throws but does not call Mostra right away. Both messages
// arrive later and in order, and the first gains a final period that the second already has.
TEST(RelatorFalhas, ShowsTheMessageAfterTheHandlerHasReturned)
{
    plataforma::TRelatorFalhas falhas;
    std::vector<std::string> mostradas;
    falhas.Mostra = [&](const std::string& m) { mostradas.push_back(m); };
    bool depois = false;
    falhas.Executa([&] {
        throw TErro("'abc' is not a valid integer value");
        depois = true;
    });
    falhas.Executa([] { throw std::runtime_error("Cannot open file \"x\". No such file or directory."); });
    EXPECT_FALSE(depois);
    EXPECT_TRUE(mostradas.empty());
    ASSERT_TRUE(Espera([&] { return mostradas.size() == 2; }));
    EXPECT_EQ(mostradas[0], "'abc' is not a valid integer value.");
    EXPECT_EQ(mostradas[1], "Cannot open file \"x\". No such file or directory.");
}

}  // namespace
}  // namespace pdv::teste
