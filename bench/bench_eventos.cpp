// The tick's walk over many connected tills, and a key's read, through the core's handlers.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "console/Servidor.h"
#include "console/TFTerminal.h"
#include "terminal/Conexao.h"

namespace {

class ConexaoDescarta : public pdv::TConexao {
public:
    explicit ConexaoDescarta(std::string endereco) : endereco_(std::move(endereco)) {}
    void Envia(std::string_view bytes) override { benchmark::DoNotOptimize(bytes.data()); }
    std::string EnderecoRemoto() const override { return endereco_; }

private:
    std::string endereco_;
};

class ServidorDeLista : public pdv::TServidor {
public:
    void DefinePorta(int) override {}
    void Abre() override {}
    void Fecha() override { conexoes.clear(); }
    bool Ativo() const override { return true; }
    int QuantidadeConexoes() const override { return static_cast<int>(conexoes.size()); }
    pdv::TConexao* Conexao(int i) const override { return conexoes[static_cast<std::size_t>(i)].get(); }
    std::vector<std::unique_ptr<ConexaoDescarta>> conexoes;
};

// n tills connected and drawn at the login screen.
struct Loja {
    explicit Loja(int n)
    {
        console.servidor = &servidor;
        for (int i = 0; i < n; ++i) {
            const std::uint32_t a = 0x7f000002u + static_cast<std::uint32_t>(i);
            servidor.conexoes.push_back(std::make_unique<ConexaoDescarta>(
                "127." + std::to_string((a >> 16) & 255) + "." + std::to_string((a >> 8) & 255) + "." +
                std::to_string(a & 255)));
            console.servidorClientConnect(*servidor.conexoes.back());
            console.servidorClientRead(*servidor.conexoes.back(), "");
        }
    }
    pdv::TFTerminal console;
    ServidorDeLista servidor;
};

void BM_TiqueSemEspera(benchmark::State& state)
{
    Loja loja(static_cast<int>(state.range(0)));
    for (auto _ : state) loja.console.Timer1Timer();
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_TiqueSemEspera)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

// Every till has a countdown that ends in this tick: each runs one dialogue step.
void BM_TiqueComPasso(benchmark::State& state)
{
    Loja loja(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        for (auto& t : loja.console.ListaTerminais) t->Tempo = 1;
        loja.console.Memo1.Limpa();  // each step traces a line; keep the pane from growing
        state.ResumeTiming();
        loja.console.Timer1Timer();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_TiqueComPasso)->Arg(10000)->Unit(benchmark::kMicrosecond);

// Connect, one key and disconnect of one more till among n: the registry's cost per event.
void BM_ConectaLeDesconecta(benchmark::State& state)
{
    Loja loja(static_cast<int>(state.range(0)));
    ConexaoDescarta nova("10.1.2.3");
    for (auto _ : state) {
        loja.console.servidorClientConnect(nova);
        loja.console.servidorClientRead(nova, "X");
        loja.console.servidorClientDisconnect(nova);
    }
}
BENCHMARK(BM_ConectaLeDesconecta)->Arg(10000)->Unit(benchmark::kMicrosecond);

}  // namespace
