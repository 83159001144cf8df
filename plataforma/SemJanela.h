// The console without a window: its panes as readable lines on standard output.
#pragma once

#include <QObject>
#include <cstdio>

#include "console/TFTerminal.h"

namespace pdv::plataforma {

// Mirrors lstConexao and Memo1 as one line per change, UTF-8:
//   "Terminal conectado: 127.0.0.2", "Terminal desconectado: 127.0.0.2",
//   "Lista de terminais limpa" (the list cleared at a stop),
//   "Simulador: <line>" for each Memo1 line, "Simulador limpo" when Memo1 is cleared.
// Lines are written as they come and flushed once the event loop's turn is over: a person or a
// pipe sees each change within the turn, and a busy shop does not pay a write per trace line.
class TPaineisTexto : public QObject {
public:
    TPaineisTexto(TFTerminal& nucleo, std::FILE* saida);
    ~TPaineisTexto();
    TPaineisTexto(const TPaineisTexto&) = delete;
    TPaineisTexto& operator=(const TPaineisTexto&) = delete;

private:
    void Escreve(const std::string& linha);

    TFTerminal& nucleo_;
    std::FILE* saida_;
    bool descargaAgendada_ = false;
};

}  // namespace pdv::plataforma
