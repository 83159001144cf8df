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

std::string LeArquivo(const std::string& caminho)
{
    std::unique_ptr<std::FILE, FechaArquivo> arquivo(std::fopen(caminho.c_str(), "rb"));
    if (!arquivo) FalhaAoAbrir(caminho, errno);

    std::string texto;
    std::error_code erro;
    const auto tamanho = std::filesystem::file_size(caminho, erro);
    // One byte more than the size lets a single read reach the end; a file that grew since
    // is read on in larger steps.
    texto.resize(erro ? 64 * 1024 : static_cast<std::size_t>(tamanho) + 1);
    std::size_t lidos = 0;
    for (;;) {
        lidos += std::fread(texto.data() + lidos, 1, texto.size() - lidos, arquivo.get());
        if (lidos < texto.size()) break;
        texto.resize(texto.size() * 2);
    }
    // A folder opens on some systems and fails only on reading; it is no file to read either.
    if (std::ferror(arquivo.get())) FalhaAoAbrir(caminho, errno);
    texto.resize(lidos);
    return texto;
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
    TLinhas linhas(texto);
    std::string_view linha;
    while (linhas.Proxima(linha))
        if (linha.starts_with(codigo)) return linha;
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
    const std::string texto = LeArquivo(CaminhoDe(PastaDados, ArquivoOperadores));
    const auto linha = LinhaDoCodigo(texto, TextoDoCodigo(codigo));
    if (!linha) return false;
    operador = Apara(Colunas(*linha, 6));
    return true;
}

bool TFTerminal::BuscaProduto(std::int32_t codigo, std::string& descricao, double& preco, bool& pesavel)
{
    const std::string texto = LeArquivo(CaminhoDe(PastaDados, ArquivoProdutos));
    const auto linha = LinhaDoCodigo(texto, TextoDoCodigo(codigo));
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
    const std::string texto = LeArquivo(CaminhoDe(PastaDados, ArquivoOperadores));
    TLinhas linhas(texto);
    std::string_view linha;
    for (std::size_t k = 0; k < OperadoresListados && linhas.Proxima(linha); ++k) {
        PosicionaCursor(terminal, static_cast<std::uint8_t>(LinhaDaLista + k), 1);
        Envia(terminal, Apara(linha));
    }
}

}  // namespace pdv
