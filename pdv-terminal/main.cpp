// pdv-terminal: a networked VT-100 till terminal with a scale and a receipt printer.
#include <unistd.h>

#include <csignal>
#include <cstdio>

#include "Programa.h"

int main(int argc, char** argv)
{
    using namespace pdv::vt;
    // The program's name in argv[0] is skipped.
    const auto opcoes = LeOpcoes(std::vector<std::string>(argv + 1, argv + argc));
    if (opcoes.ajuda) {
        std::fputs(Uso, stdout);
        return SaidaOk;
    }
    if (!opcoes.erro.empty()) {
        std::fprintf(stderr, "pdv-terminal: %s\n%s", opcoes.erro.c_str(), Uso);
        return SaidaUsoErrado;
    }
    TRoteiro roteiro;
    // A key script needs no terminal, and a script that fails to parse stops the program before
    // any connection is made.
    if (opcoes.teclas) {
        roteiro = LeRoteiro(*opcoes.teclas);
        if (!roteiro.erro.empty()) {
            std::fprintf(stderr, "pdv-terminal: --teclas: %s\n", roteiro.erro.c_str());
            return SaidaUsoErrado;
        }
    } else if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) {
        std::fprintf(stderr, "pdv-terminal: o modo interativo pede um terminal; para um roteiro use --teclas\n");
        return SaidaUsoErrado;
    }
    TCupom cupom;
    std::string erro;
    if (!cupom.Abre(opcoes.cupom, erro)) {
        std::fprintf(stderr, "pdv-terminal: --cupom: %s\n", erro.c_str());
        return SaidaUsoErrado;
    }
    // With SIGPIPE ignored, a write to a socket the server has closed fails with an error instead
    // of killing the process.
    std::signal(SIGPIPE, SIG_IGN);
    const int socket = Conecta(opcoes.host, opcoes.porta, opcoes.origem, erro);
    if (socket < 0) {
        std::fprintf(stderr, "pdv-terminal: sem conexao: %s\n", erro.c_str());
        return SaidaSemConexao;
    }
    // The chosen run's result becomes the exit status. The socket is closed after either mode.
    const int saida = opcoes.teclas ? RodaRoteiro(opcoes, roteiro, socket, cupom) : RodaInterativo(opcoes, socket, cupom);
    close(socket);
    return saida;
}
