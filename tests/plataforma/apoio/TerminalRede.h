// Terminals on real loopback sockets for the platform tests, and waiting on the event loop.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "Dispositivos.h"
#include "Tela.h"

namespace pdv::teste {

// Runs Qt's event loop until the condition holds or the time is up; false on timeout.
bool Espera(const std::function<bool()>& condicao, int ms = 5000);

// A port nobody holds right now, drawn at random from 20000 to 32000.
int PortaLivre();

// One VT-100 till on a plain socket, connected from its own source address in 127.0.0.0/8 (the
// server keeps one record per peer address). What arrives is played on a screen model and its
// device ports; the scale on serial 0 answers each ENQ with the weight set in Peso.
class TTerminalRede {
public:
    // bufferRecepcao > 0 shrinks the socket's receive buffer before connecting (a till that
    // never reads then fills up sooner).
    TTerminalRede(const std::string& origem, int porta, int bufferRecepcao = 0);
    ~TTerminalRede();
    TTerminalRede(const TTerminalRede&) = delete;
    TTerminalRede& operator=(const TTerminalRede&) = delete;

    // Keys, sent at once in one write (one packet on loopback).
    void Digita(std::string_view teclas);
    // Takes what has arrived without waiting; true when something came.
    bool Le();
    // Waits until the screen shows texto on row linha.
    bool EsperaLinha(int linha, const std::string& texto, int ms = 5000);
    // Waits until the server has closed the connection.
    bool EsperaFim(int ms = 5000);

    // Ends the connection with a reset (SO_LINGER 0), as a till that loses power mid-sale.
    void Reseta();
    // Ends it in order.
    void Fecha();

    std::string Linha(int r) const { return tela_.Linha(r); }
    const std::string& Recebido() const { return recebido_; }
    bool FechadoPeloServidor() const { return fim_; }

    struct Bloco {
        vt::Porta porta;
        std::string dados;
    };
    const std::vector<Bloco>& Blocos() const { return blocos_; }
    std::vector<std::string> Impressos(vt::Porta porta) const;  // print blocks on that port

    std::string Peso;          // five digits the scale answers with; empty: the scale is mute
    int Consultas = 0;         // ENQs that reached the scale

private:
    int fd_ = -1;
    bool fim_ = false;
    std::string recebido_;
    vt::TTela tela_;
    vt::TDispositivos dispositivos_;
    std::vector<Bloco> blocos_;
};

}  // namespace pdv::teste
