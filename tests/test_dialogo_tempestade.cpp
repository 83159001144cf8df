// A seeded storm of random keys and ticks over several tills: the sale totals must hold.
#include <gtest/gtest.h>

#include <array>
#include <random>

#include "apoio/Caixa.h"
#include "console/Erro.h"

namespace pdv {
namespace {

// Under the sanitizers every step costs many times more; the storm is smaller there so that
// the whole suite stays quick, and a million keys strong in the normal build.
#if defined(__SANITIZE_ADDRESS__)
constexpr long TeclasDaTempestade = 200'000;
#else
constexpr long TeclasDaTempestade = 1'000'000;
#endif

// Takes everything and keeps only what the storm looks for.
class ConexaoContadora : public TConexao {
public:
    explicit ConexaoContadora(std::string endereco) : endereco_(std::move(endereco)) {}
    void Envia(std::string_view bytes) override
    {
        if (bytes == "VENDA FINALIZADA") ++vendas;
        else if (bytes == "\x1b[?24h\x1b[5i\x05\x1b[4i") ++pesagens;
    }
    std::string EnderecoRemoto() const override { return endereco_; }

    long vendas = 0;
    long pesagens = 0;

private:
    std::string endereco_;
};

// Keys a till really meets, weighted so that sales get somewhere, plus any byte at all.
char TeclaAleatoria(std::mt19937_64& gerador)
{
    static constexpr std::array<char, 12> especiais = {'\r', '\r', '\r', '\x1b', '\x08', '\x02',
                                                       '\x03', '\x80', '-', '/', '\0', 'a'};
    const auto sorteio = gerador() % 100;
    if (sorteio < 55) return static_cast<char>('0' + gerador() % 10);
    if (sorteio < 90) return especiais[gerador() % especiais.size()];
    return static_cast<char>(gerador() % 256);
}

// Total is the sum of the items whose quantity or weight was given, in the order they were
// added; the last item is still pending while its quantity or weight is being entered.
void VerificaTotal(const TTerminal& t, long passo)
{
    const bool pendente = t.Estado >= 22 && t.Estado <= 25;
    ASSERT_TRUE(!pendente || !t.Itens.empty()) << "state " << t.Estado << " without its item, step " << passo;
    double soma = 0;
    const std::size_t completos = t.Itens.size() - (pendente ? 1 : 0);
    for (std::size_t i = 0; i < completos; ++i) soma += t.Itens[i]->Subtotal;
    ASSERT_EQ(t.Total, soma) << t.Endereco << " in state " << t.Estado << ", step " << passo;
}

TEST(DialogoTempestade, RandomKeysAndTicksKeepEveryTotal)
{
    teste::PastaDeDados dados;
    std::string operadores, produtos;
    for (int i = 0; i < 10; ++i) operadores += "0000" + std::to_string(i) + " OPERADOR " + std::to_string(i) + "\r\n";
    const char* precos[] = {"7.50", "2.01", "0.99", "12.90", "3.333", "1e3", "0", "19.99", "5"};
    for (int i = 1; i <= 9; ++i)
        produtos += teste::PastaDeDados::Produto(i, "PRODUTO " + std::to_string(i), precos[i - 1], i % 3 == 0);
    dados.Escreve("Usuario.txt", operadores);
    dados.Escreve("Produto.txt", produtos);

    TFTerminal console;
    console.PastaDados = dados.Caminho();
    teste::FakeServidor servidor;
    console.servidor = &servidor;
    std::vector<std::unique_ptr<ConexaoContadora>> conexoes;
    for (int i = 1; i <= 4; ++i) {
        conexoes.push_back(std::make_unique<ConexaoContadora>("10.0.0." + std::to_string(i)));
        servidor.conexoes.push_back(conexoes.back().get());
        console.servidorClientConnect(*conexoes.back());
    }

    std::mt19937_64 gerador(20240517);
    long teclas = 0, falhas = 0, passo = 0;
    std::string leitura;
    while (teclas < TeclasDaTempestade) {
        ++passo;
        // The platform catches a failure at the handler's edge and goes on serving.
        try {
            const auto sorteio = gerador() % 1000;
            if (sorteio < 100) {
                console.Timer1Timer();
            } else if (sorteio < 101) {
                auto& conexao = *conexoes[gerador() % conexoes.size()];
                console.servidorClientDisconnect(conexao);
                console.servidorClientConnect(conexao);
            } else {
                leitura.clear();
                for (auto n = 1 + gerador() % 6; n > 0; --n) leitura += TeclaAleatoria(gerador);
                teclas += static_cast<long>(leitura.size());
                console.servidorClientRead(*conexoes[gerador() % conexoes.size()], leitura);
            }
        } catch (const TErro&) {
            ++falhas;
        }
        for (const auto& t : console.ListaTerminais) {
            VerificaTotal(*t, passo);
            if (HasFatalFailure()) return;
        }
    }

    // The storm reached every corner that matters: finished sales, the scale, failures.
    long vendas = 0, pesagens = 0;
    for (const auto& c : conexoes) vendas += c->vendas, pesagens += c->pesagens;
    EXPECT_GT(vendas, 0);
    EXPECT_GT(pesagens, 0);
    EXPECT_GT(falhas, 0);
    EXPECT_EQ(console.ListaTerminais.size(), 4u);
    std::printf("storm: %ld keys, %ld steps, %ld sales, %ld polls, %ld failures\n", teclas, passo, vendas, pesagens,
                falhas);
}

}  // namespace
}  // namespace pdv
