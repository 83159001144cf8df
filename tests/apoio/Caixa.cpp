// A till for dialogue tests: keys and ticks in, the terminal's screen and printer out.
#include "apoio/Caixa.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <stdexcept>

namespace pdv::teste {

PastaDeDados::PastaDeDados()
{
    // mkdtemp overwrites the trailing XXXXXX inside modelo's own buffer and creates the directory,
    // so the unique name is read back from modelo afterwards. The template must end in exactly
    // those six characters.
    std::string modelo = (std::filesystem::temp_directory_path() / "pdv-dialogo-XXXXXX").string();
    // Throwing here means no object ever owns a folder that was not created, and the destructor
    // never runs for it.
    if (!mkdtemp(modelo.data())) throw std::runtime_error("mkdtemp failed");
    pasta_ = modelo;
}

PastaDeDados::~PastaDeDados()
{
    std::error_code erro;
    // The error_code overload keeps the destructor from throwing when removal fails; such an error
    // is dropped.
    std::filesystem::remove_all(pasta_, erro);
}

void PastaDeDados::Escreve(const std::string& nome, std::string_view conteudo) const
{
    // trunc replaces earlier contents, so a test can rewrite a file between steps. binary keeps
    // the \r\n line ends byte for byte.
    std::ofstream arquivo(pasta_ / nome, std::ios::binary | std::ios::trunc);
    arquivo.write(conteudo.data(), static_cast<std::streamsize>(conteudo.size()));
}

void PastaDeDados::Remove(const std::string& nome) const { std::filesystem::remove(pasta_ / nome); }

std::string PastaDeDados::Produto(int codigo, std::string_view descricao, std::string_view preco, bool pesavel)
{
    char linha[64];
    // Fixed columns: the code zero-padded to five digits, the description padded or cut to 20, the
    // price right-aligned in 8, then the weighable flag. For example, 123, "CAFE", "7.50", false
    // gives "00123 CAFE" plus 16 blanks, then "     7.50 0\r\n".
    std::snprintf(linha, sizeof linha, "%05d %-20.20s %8.8s %s\r\n", codigo, std::string(descricao).c_str(),
                  std::string(preco).c_str(), pesavel ? "1" : "0");
    return linha;
}

Caixa::Caixa(const PastaDeDados& dados)
{
    console.PastaDados = dados.Caminho();
    console.servidor = &servidor;
    // Registered before any event, so the fake server reports this connection from the start.
    servidor.conexoes.push_back(&conexao);
    // Both callbacks capture this and only ever reach this object's screen and print list.
    dispositivos_.AoTela = [this](std::string_view bytes) { tela_.Escreve(bytes); };
    dispositivos_.AoBloco = [this](vt::Porta porta, const std::string& dados) {
        impressos_.push_back({porta, dados});
    };
}

void Caixa::Conecta() { console.servidorClientConnect(conexao); }

void Caixa::Le(std::string_view bytes) { console.servidorClientRead(conexao, bytes); }

void Caixa::Digita(std::initializer_list<std::string_view> leituras)
{
    for (auto bytes : leituras) Le(bytes);
}

void Caixa::Tick(int vezes)
{
    for (int i = 0; i < vezes; ++i) console.Timer1Timer();
}

void Caixa::Entra(std::string_view codigo)
{
    Conecta();
    Le(std::string(codigo) + "\r");
}

void Caixa::Acompanha()
{
    // vistos_ indexes into envios, so each send is played on the device model exactly once and in
    // order, however often the screen is read.
    for (; vistos_ < conexao.envios.size(); ++vistos_) dispositivos_.Recebe(conexao.envios[vistos_]);
}

std::string Caixa::Linha(int r)
{
    Acompanha();
    return tela_.Linha(r);
}

int Caixa::LinhaCursor()
{
    Acompanha();
    return tela_.LinhaCursor();
}

int Caixa::ColunaCursor()
{
    Acompanha();
    return tela_.ColunaCursor();
}

const std::vector<Caixa::Impresso>& Caixa::Impressos()
{
    Acompanha();
    return impressos_;
}

std::vector<std::string> Caixa::Enviados() const
{
    std::vector<std::string> legiveis;
    // Reads envios directly, without Acompanha, so the result does not depend on what has already
    // been played.
    for (const auto& e : conexao.envios) legiveis.push_back(Legivel(e));
    return legiveis;
}

void Caixa::Esquece()
{
    // Plays every pending send before they are dropped, so the screen keeps the state they
    // produced.
    Acompanha();
    conexao.Esquece();
    // envios is now empty, so the index restarts at 0 to stay aligned with it.
    vistos_ = 0;
    impressos_.clear();
}

}  // namespace pdv::teste
