// A till for dialogue tests: keys and ticks in, the terminal's screen and printer out.
#pragma once

#include <filesystem>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "Dispositivos.h"
#include "Tela.h"
#include "apoio/Fakes.h"
#include "console/TFTerminal.h"

namespace pdv::teste {

// A folder of its own with "Usuario.txt" and "Produto.txt", removed with the object.
class PastaDeDados {
public:
    PastaDeDados();
    ~PastaDeDados();
    PastaDeDados(const PastaDeDados&) = delete;
    PastaDeDados& operator=(const PastaDeDados&) = delete;

    void Escreve(const std::string& nome, std::string_view conteudo) const;
    void Remove(const std::string& nome) const;
    std::string Caminho() const { return pasta_.string(); }

    // A product line in the file's fixed columns.
    static std::string Produto(int codigo, std::string_view descricao, std::string_view preco, bool pesavel);

private:
    std::filesystem::path pasta_;
};

// One console with one terminal connected through the real connection events, so keys and
// ticks reach ProcessaTerminal exactly as the server delivers them. What the server sends is
// played on a VT-100 screen model and its device ports, so a test reads what a person sees.
class Caixa {
public:
    explicit Caixa(const PastaDeDados& dados);

    void Conecta();                       // the connect event
    void Le(std::string_view bytes);      // one read event of these bytes
    // One read per text, as a person types field after field: within one read the key after
    // a completed field only leads to the next screen's drawing.
    void Digita(std::initializer_list<std::string_view> leituras);
    void Tick(int vezes = 1);             // the one-second timer
    // Logs in with the code and Enter; the product screen is then drawn.
    void Entra(std::string_view codigo = "1");

    TTerminal& Terminal() { return *conexao.Dados; }
    std::string Linha(int r);             // a screen row without its trailing blanks
    int LinhaCursor();
    int ColunaCursor();

    struct Impresso {
        vt::Porta porta;
        std::string dados;
        bool operator==(const Impresso&) const = default;
    };
    const std::vector<Impresso>& Impressos();  // every pass-through block, in order
    std::vector<std::string> Enviados() const;  // every send since Esquece, readable
    void Esquece();                             // forgets the sends and blocks so far

    TFTerminal console;
    FakeServidor servidor;
    FakeConexao conexao;

private:
    void Acompanha();  // plays the sends not yet seen on the screen and the ports

    vt::TTela tela_;
    vt::TDispositivos dispositivos_;
    std::vector<Impresso> impressos_;
    std::size_t vistos_ = 0;  // sends already played
};

}  // namespace pdv::teste
