// Product lookup in a 100,000-line "Produto.txt" against the floor of any reread: reading the
// whole file into memory and finding the code's text with memmem.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "console/TFTerminal.h"

namespace {

namespace fs = std::filesystem;

constexpr int Produtos = 100000;  // codes 00000 to 99999; the last line holds 99999

// A page-cached product file in a temporary folder, written once for the whole run. The
// last code's text, 99999, stands nowhere but on the last line (prices stay below 1000), so
// memmem has to read to the end as the lookup does.
class ArquivoDeProdutos {
public:
    explicit ArquivoDeProdutos(const char* fimDeLinha)
    {
        std::string modelo = (fs::temp_directory_path() / "pdv-bench-XXXXXX").string();
        if (!mkdtemp(modelo.data())) std::abort();
        pasta = modelo;
        std::string texto;
        char linha[64];
        for (int i = 0; i < Produtos; ++i) {
            const double preco = (i * 7919 % 99999) / 100.0;
            std::snprintf(linha, sizeof linha, "%05d %-20.20s %8.2f %d%s", i, ("PRODUTO " + std::to_string(i)).c_str(),
                          preco, i % 7 == 0 ? 1 : 0, fimDeLinha);
            texto += linha;
        }
        std::ofstream(pasta / "Produto.txt", std::ios::binary) << texto;
        tamanho = texto.size();
    }
    ~ArquivoDeProdutos()
    {
        std::error_code erro;
        fs::remove_all(pasta, erro);
    }

    fs::path pasta;
    std::size_t tamanho = 0;
};

ArquivoDeProdutos& Arquivo(int crlf)
{
    static ArquivoDeProdutos lf("\n");
    static ArquivoDeProdutos crLf("\r\n");
    return crlf ? crLf : lf;
}

void BM_BuscaProduto(benchmark::State& estado)
{
    auto& arquivo = Arquivo(static_cast<int>(estado.range(0)));
    pdv::TFTerminal console;
    console.PastaDados = arquivo.pasta.string();
    std::string descricao;
    double preco = 0;
    bool pesavel = false;
    for (auto _ : estado) {
        const bool achou = console.BuscaProduto(Produtos - 1, descricao, preco, pesavel);
        if (!achou) estado.SkipWithError("last product not found");
        benchmark::DoNotOptimize(achou);
        benchmark::DoNotOptimize(preco);
    }
    estado.SetBytesProcessed(static_cast<std::int64_t>(estado.iterations() * arquivo.tamanho));
}

// What every reread costs at least: open, read the file whole into memory, close, memmem.
void BM_LeituraMaisMemmem(benchmark::State& estado)
{
    auto& arquivo = Arquivo(static_cast<int>(estado.range(0)));
    const std::string caminho = (arquivo.pasta / "Produto.txt").string();
    const std::string texto = "99999";
    for (auto _ : estado) {
        std::FILE* f = std::fopen(caminho.c_str(), "rb");
        if (!f) {
            estado.SkipWithError("cannot open");
            break;
        }
        std::string dados(fs::file_size(caminho), '\0');
        const std::size_t lidos = std::fread(dados.data(), 1, dados.size(), f);
        std::fclose(f);
        const void* achado = memmem(dados.data(), lidos, texto.data(), texto.size());
        if (!achado) estado.SkipWithError("text not found");
        benchmark::DoNotOptimize(achado);
    }
    estado.SetBytesProcessed(static_cast<std::int64_t>(estado.iterations() * arquivo.tamanho));
}

// Argument: 0 = lines end in LF, 1 = lines end in CR LF.
BENCHMARK(BM_LeituraMaisMemmem)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BuscaProduto)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
