// The operator and product files: reading them whole, splitting lines, finding a code's line.
#include "sale/Arquivos.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>

#include "console/Erro.h"
#include "console/TFTerminal.h"
#include "sale/LeituraNumero.h"

namespace pdv {

namespace {

constexpr std::string_view ArquivoOperadores = "Usuario.txt";
constexpr std::string_view ArquivoProdutos = "Produto.txt";
constexpr std::size_t OperadoresListados = 5;  // the F1 list shows the file's first lines
constexpr std::uint8_t LinhaDaLista = 3;       // screen row of the list's first line

[[noreturn]] void FalhaAoAbrir(const std::string& caminho, int causa)
{
    // The person at the console needs to know which file, wherever the program was started.
    std::error_code erro;
    std::string completo = std::filesystem::absolute(caminho, erro).lexically_normal().string();
    if (erro) completo = caminho;
    throw TErro("Cannot open file \"" + completo + "\". " + std::strerror(causa));
}

struct FechaArquivo {
    void operator()(std::FILE* arquivo) const { std::fclose(arquivo); }
};

bool EhFimDeLinha(char c) { return c == '\r' || c == '\n'; }

}  // namespace

TConteudoArquivo LeArquivo(const std::string& caminho)
{
    std::unique_ptr<std::FILE, FechaArquivo> arquivo(std::fopen(caminho.c_str(), "rb"));
    if (!arquivo) FalhaAoAbrir(caminho, errno);

    // Read straight into our buffer: the stream's own buffer would cost an allocation, a copy
    // and a query of the file's block size at every lookup.
    std::setvbuf(arquivo.get(), nullptr, _IONBF, 0);
    std::error_code erro;
    const auto tamanho = std::filesystem::file_size(caminho, erro);
    TConteudoArquivo conteudo;
    if (!erro && tamanho > 0) {
        // The size is known: one read takes the file as it was when the lookup began.
        conteudo.dados_ = std::make_unique_for_overwrite<char[]>(static_cast<std::size_t>(tamanho));
        conteudo.tamanho_ = std::fread(conteudo.dados_.get(), 1, static_cast<std::size_t>(tamanho), arquivo.get());
        if (std::ferror(arquivo.get())) FalhaAoAbrir(caminho, errno);
        return conteudo;
    }
    // No size to go by (an empty file, or one the system reports as empty): read in growing steps.
    std::size_t capacidade = 64 * 1024;
    conteudo.dados_ = std::make_unique_for_overwrite<char[]>(capacidade);
    for (;;) {
        conteudo.tamanho_ += std::fread(conteudo.dados_.get() + conteudo.tamanho_, 1,
                                        capacidade - conteudo.tamanho_, arquivo.get());
        if (conteudo.tamanho_ < capacidade) break;
        capacidade *= 2;
        auto maior = std::make_unique_for_overwrite<char[]>(capacidade);
        std::memcpy(maior.get(), conteudo.dados_.get(), conteudo.tamanho_);
        conteudo.dados_ = std::move(maior);
    }
    // A folder opens on some systems and fails only on reading; it is no file to read either.
    if (std::ferror(arquivo.get())) FalhaAoAbrir(caminho, errno);
    return conteudo;
}

bool TLinhas::Proxima(std::string_view& linha)
{
    if (posicao_ >= texto_.size()) return false;
    std::size_t fim = posicao_;
    while (fim < texto_.size() && !EhFimDeLinha(texto_[fim])) ++fim;
    linha = texto_.substr(posicao_, fim - posicao_);
    posicao_ = fim;
    if (posicao_ < texto_.size() && texto_[posicao_++] == '\r' && posicao_ < texto_.size() && texto_[posicao_] == '\n')
        ++posicao_;
    return true;
}

std::string_view Apara(std::string_view texto)
{
    std::size_t inicio = 0;
    std::size_t fim = texto.size();
    while (inicio < fim && static_cast<unsigned char>(texto[inicio]) <= ' ') ++inicio;
    while (fim > inicio && static_cast<unsigned char>(texto[fim - 1]) <= ' ') --fim;
    return texto.substr(inicio, fim - inicio);
}

std::string_view Colunas(std::string_view linha, std::size_t primeira, std::size_t ultima)
{
    if (primeira == 0 || primeira > linha.size()) return {};
    const std::size_t largura = ultima == std::string_view::npos ? ultima : ultima - primeira + 1;
    return linha.substr(primeira - 1, largura);
}

std::string TextoDoCodigo(std::int32_t codigo)
{
    char texto[16];
    const int n = std::snprintf(texto, sizeof texto, "%.5d", codigo);
    return std::string(texto, static_cast<std::size_t>(n));
}

std::optional<std::string_view> LinhaDoCodigo(std::string_view texto, std::string_view codigo)
{
    // A text holding a line end can begin no line; the search below would find it across one.
    if (codigo.empty() || codigo.find_first_of("\r\n") != std::string_view::npos) {
        TLinhas linhas(texto);
        std::string_view linha;
        if (!codigo.empty() || !linhas.Proxima(linha)) return std::nullopt;
        return linha;
    }
    const char* const dados = texto.data();
    const std::size_t tamanho = texto.size();
    const auto linhaEm = [&](std::size_t inicio) {
        std::size_t fim = inicio;
        while (fim < tamanho && !EhFimDeLinha(dados[fim])) ++fim;
        return texto.substr(inicio, fim - inicio);
    };
    // Every CR and LF is followed by a line's start, except the CR of a CR LF pair, which is
    // followed by its LF: a code without line ends never matches there, so no test is needed.
    const auto comecaLinha = [&](std::size_t fim) { return EhFimDeLinha(dados[fim]); };
    const auto confere = [&](std::size_t inicio) {
        return tamanho - inicio >= codigo.size() && std::memcmp(dados + inicio, codigo.data(), codigo.size()) == 0;
    };

    if (confere(0)) return linhaEm(0);
    // The lookup rereads the whole file each time, so this scan is most of its cost. Each
    // block is first tested whole, in a loop simple enough for the compiler to turn into
    // vector instructions, for a line end followed by the code's first two bytes; only the
    // rare block that has one is walked byte by byte.
    std::size_t i = 0;
    if (codigo.size() >= 2) {
        constexpr std::size_t Bloco = 128;
        const char primeiro = codigo[0];
        const char segundo = codigo[1];
        for (; i + Bloco + 2 <= tamanho; i += Bloco) {
            const char* const b = dados + i;
            unsigned char candidato = 0;
            for (std::size_t k = 0; k < Bloco; ++k)
                candidato |= static_cast<unsigned char>(((b[k] == '\n') | (b[k] == '\r')) & (b[k + 1] == primeiro) &
                                                        (b[k + 2] == segundo));
            if (candidato == 0) continue;
            for (std::size_t k = i; k < i + Bloco; ++k)
                if (comecaLinha(k) && confere(k + 1)) return linhaEm(k + 1);
        }
    }
    for (; i < tamanho; ++i)
        if (comecaLinha(i) && confere(i + 1)) return linhaEm(i + 1);
    return std::nullopt;
}

namespace {

std::string CaminhoDe(const std::string& pasta, std::string_view nome)
{
    if (pasta.empty()) return std::string(nome);
    return (std::filesystem::path(pasta) / nome).string();
}

}  // namespace

bool TFTerminal::BuscaOperador(std::int32_t codigo, std::string& operador)
{
    const auto arquivo = LeArquivo(CaminhoDe(PastaDados, ArquivoOperadores));
    const auto linha = LinhaDoCodigo(arquivo.Texto(), TextoDoCodigo(codigo));
    if (!linha) return false;
    operador = Apara(Colunas(*linha, 6));
    return true;
}

bool TFTerminal::BuscaProduto(std::int32_t codigo, std::string& descricao, double& preco, bool& pesavel)
{
    const auto arquivo = LeArquivo(CaminhoDe(PastaDados, ArquivoProdutos));
    const auto linha = LinhaDoCodigo(arquivo.Texto(), TextoDoCodigo(codigo));
    if (!linha) return false;
    descricao = Apara(Colunas(*linha, 7, 26));
    preco = LeNumeroComPonto(Apara(Colunas(*linha, 28, 35)));
    pesavel = Apara(Colunas(*linha, 37)) == "1";
    return true;
}

void TFTerminal::ListaOperadores(TTerminal& terminal)
{
    // Only while the operator code is being typed; elsewhere the file is not even opened.
    if (terminal.Estado != 11) return;
    const auto arquivo = LeArquivo(CaminhoDe(PastaDados, ArquivoOperadores));
    TLinhas linhas(arquivo.Texto());
    std::string_view linha;
    for (std::size_t k = 0; k < OperadoresListados && linhas.Proxima(linha); ++k) {
        PosicionaCursor(terminal, static_cast<std::uint8_t>(LinhaDaLista + k), 1);
        Envia(terminal, Apara(linha));
    }
}

}  // namespace pdv
