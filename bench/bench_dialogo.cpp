// Whole sales through the dialogue, keys per second, with a connection that discards.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "console/TFTerminal.h"
#include "terminal/Conexao.h"

namespace {

class ConexaoDescarte : public pdv::TConexao {
public:
    void Envia(std::string_view bytes) override { enviados += bytes.size(); }
    std::string EnderecoRemoto() const override { return "127.0.0.1"; }
    std::size_t enviados = 0;
};

// The data files in a folder of their own, removed at the end.
class Dados {
public:
    Dados()
    {
        std::string modelo = (std::filesystem::temp_directory_path() / "pdv-bench-XXXXXX").string();
        if (!mkdtemp(modelo.data())) std::abort();
        pasta = modelo;
        std::ofstream(pasta / "Usuario.txt") << "00001 MARIA SILVA\r\n00002 JOAO\r\n";
        // Fixed columns: code 1-5, description 7-26, price 28-35, sold by weight from 37.
        std::ofstream(pasta / "Produto.txt") << "00001 CAFE                     7.50 0\r\n"
                                                "00002 ARROZ                    3.50 1\r\n";
    }
    ~Dados() { std::filesystem::remove_all(pasta); }
    std::filesystem::path pasta;
};

// One sale as the terminal sends it, one read per field: the login, `itens` items taking
// turns between a typed quantity and a scale reply, the print question answered "2", and
// the key that brings the login back.
std::vector<std::string> Venda(int itens)
{
    std::vector<std::string> leituras = {"0001"};
    for (int i = 0; i < itens; ++i) {
        if (i % 2 == 0) {
            leituras.push_back("1\r");
            leituras.push_back("12\r");
        } else {
            leituras.push_back("2\r");
            leituras.push_back("\x02" "01234\x03");
        }
    }
    leituras.push_back("\r");
    leituras.push_back("2");
    leituras.push_back(" ");
    return leituras;
}

void BM_VendaCompleta(benchmark::State& state)
{
    Dados dados;
    pdv::TFTerminal console;
    console.PastaDados = dados.pasta.string();
    ConexaoDescarte conexao;
    console.servidorClientConnect(conexao);
    std::string descricao;
    double preco = 0;
    bool pesavel = false;
    if (!console.BuscaProduto(1, descricao, preco, pesavel) || preco != 7.5 || pesavel ||
        !console.BuscaProduto(2, descricao, preco, pesavel) || preco != 3.5 || !pesavel) {
        state.SkipWithError("the product file does not read as meant");
        return;
    }
    const auto venda = Venda(static_cast<int>(state.range(0)));
    std::size_t teclas = 0;
    for (const auto& l : venda) teclas += l.size();

    for (auto _ : state)
        for (const auto& leitura : venda) console.servidorClientRead(conexao, leitura);

    if (conexao.Dados->Estado != 11) state.SkipWithError("the sale did not come back to the login");
    state.counters["teclas/s"] = benchmark::Counter(static_cast<double>(teclas * state.iterations()),
                                                    benchmark::Counter::kIsRate);
    state.counters["vendas/s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_VendaCompleta)->Arg(1)->Arg(10)->Arg(50);

// The keys of a field that looks nothing up: typing and erasing a quantity. What the
// dialogue and the editor cost per key when no data file is read.
void BM_TeclasSemBusca(benchmark::State& state)
{
    Dados dados;
    pdv::TFTerminal console;
    console.PastaDados = dados.pasta.string();
    ConexaoDescarte conexao;
    console.servidorClientConnect(conexao);
    for (const char* l : {"0001", "1\r"}) console.servidorClientRead(conexao, l);
    if (conexao.Dados->Estado != 23) {
        state.SkipWithError("not at the quantity");
        return;
    }
    const std::string leitura = "123456\x08\x08\x08\x08\x08\x08";
    for (auto _ : state) {
        console.servidorClientRead(conexao, leitura);
        if (console.Memo1.Quantidade() > 100000) console.Memo1.Limpa();  // the pane is cleared per sale
    }
    state.counters["teclas/s"] = benchmark::Counter(static_cast<double>(leitura.size() * state.iterations()),
                                                    benchmark::Counter::kIsRate);
}
BENCHMARK(BM_TeclasSemBusca);

// One product lookup on the same small file: each code typed in a sale costs one of these,
// since the files are read anew at every lookup.
void BM_BuscaNoArquivoPequeno(benchmark::State& state)
{
    Dados dados;
    pdv::TFTerminal console;
    console.PastaDados = dados.pasta.string();
    std::string descricao;
    double preco = 0;
    bool pesavel = false;
    for (auto _ : state) benchmark::DoNotOptimize(console.BuscaProduto(2, descricao, preco, pesavel));
}
BENCHMARK(BM_BuscaNoArquivoPequeno);

}  // namespace
