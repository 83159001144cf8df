// The till terminal model: what one simulated terminal costs a load client, per byte and in memory.
#include <benchmark/benchmark.h>

#include <string>

#include "TerminalVT.h"

namespace {

using pdv::vt::Porta;
using pdv::vt::TTerminalVT;

// What a server sends a till during one sale: login, product screens with their echoes and
// erases, a scale poll, the print question and a four-line receipt on serial 0.
std::string UmaVenda()
{
    const std::string limpa = "\x1b[H\x1b[J\x1b[01;01H";
    std::string s = limpa + "OPERADOR:\x1b[02;01HF1-LISTA COMPLETA\x1b[01;10H**";
    s += limpa + "V.TOTAL: 0.00\x1b[02;01HPRODUTO: " + "12\b \b1";
    s += limpa + "ARROZ TIPO 1 5KG\x1b[02;01HQTD: 2";
    s += limpa + "V.TOTAL: 45.80\x1b[02;01HPRODUTO: 101";
    s += limpa + "AGUARDANDO PESO...\x1b[?24h\x1b[5i\x05\x1b[4i";
    s += limpa + "V.TOTAL: 107.38\x1b[02;01HPRODUTO: ";
    s += limpa + "IMPRIMIR ?\x1b[02;01H1-SIM      2-NAO\x1b[02;17H1";
    s += limpa + "VENDA FINALIZADA";
    for (const char* linha : {"OPERADOR: CAIXA NOVE", "", "ARROZ TIPO 1 5KG - 2 - R$ 22.90 - R$ 45.80",
                              "QUEIJO PRATO - 1.234 kg - 01234 - R$ 49.90 - R$ 61.58"})
        s += std::string("\x1b[?24h\x1b[5i") + linha + "\x1b[4i";
    return s;
}

// The sale in reads of the given size (1: every byte its own read, the worst case).
void BM_VendaNoTerminal(benchmark::State& estado)
{
    const auto venda = UmaVenda();
    const auto pedaco = static_cast<std::size_t>(estado.range(0));
    TTerminalVT terminal(Porta::Serial0, 1234);
    std::size_t respostas = 0;
    terminal.AoEnviar = [&](std::string_view b) { respostas += b.size(); };
    for (auto _ : estado) {
        for (std::size_t i = 0; i < venda.size(); i += pedaco) terminal.Recebe(std::string_view(venda).substr(i, pedaco));
        benchmark::DoNotOptimize(respostas);
    }
    estado.SetBytesProcessed(static_cast<std::int64_t>(estado.iterations() * venda.size()));
    estado.counters["vendas/s"] = benchmark::Counter(static_cast<double>(estado.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_VendaNoTerminal)->Arg(1)->Arg(16)->Arg(4096);

// The size of one simulated terminal object (its buffers start empty) and its construction.
void BM_TamanhoDoTerminal(benchmark::State& estado)
{
    for (auto _ : estado) {
        TTerminalVT terminal(Porta::Serial0, 1234);
        benchmark::DoNotOptimize(&terminal);
    }
    estado.counters["bytes_objeto"] = static_cast<double>(sizeof(TTerminalVT));
}
BENCHMARK(BM_TamanhoDoTerminal);

}  // namespace
