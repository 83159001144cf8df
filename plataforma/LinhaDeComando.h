// The program's command line.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace pdv::plataforma {

struct TOpcoes {
    bool semJanela = false;             // --headless
    std::optional<std::string> porta;   // --porta N: the port text, as if typed in the box
    std::optional<int> impressao;       // --impressao serial0|serial1|paralela: 0, 1, 2
    bool ajuda = false;                 // --help
    bool versao = false;                // --version
};

// The arguments after the program's name. On a mistake, empty and erro says what it was.
std::optional<TOpcoes> LeOpcoes(const std::vector<std::string>& argumentos, std::string& erro);

std::string TextoAjuda();
std::string TextoVersao();

}  // namespace pdv::plataforma
