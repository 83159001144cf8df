// The console without a window: its panes as readable lines on standard output.
#pragma once

#include <cstdio>

#include "console/TFTerminal.h"

namespace pdv::plataforma {

// Mirrors lstConexao and Memo1 as one line per change, UTF-8:
//   "Terminal conectado: 127.0.0.2", "Terminal desconectado: 127.0.0.2",
//   "Lista de terminais limpa" (the list cleared at a stop),
//   "Simulador: <line>" for each Memo1 line, "Simulador limpo" when Memo1 is cleared.
class TPaineisTexto {
public:
    TPaineisTexto(TFTerminal& nucleo, std::FILE* saida);
    ~TPaineisTexto();
    TPaineisTexto(const TPaineisTexto&) = delete;
    TPaineisTexto& operator=(const TPaineisTexto&) = delete;

private:
    void Escreve(const std::string& linha);

    TFTerminal& nucleo_;
    std::FILE* saida_;
};

}  // namespace pdv::plataforma
