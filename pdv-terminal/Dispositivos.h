// The terminal's device ports: port selection and printer-controller pass-through.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace pdv::vt {

enum class Porta { Nenhuma = -1, Serial0 = 0, Serial1 = 1, Paralela = 2 };

// Splits what the server sends into screen bytes and device blocks. ESC "[?24h", "[?24r" and
// "[?24l" select serial 0, serial 1 and parallel; ESC "[5i" starts pass-through to the
// selected port and ESC "[4i" ends it. Sequences may be split anywhere across reads. Screen
// bytes and blocks reach the callbacks in the order they were received.
class TDispositivos {
public:
    std::function<void(std::string_view)> AoTela;                   // bytes for the screen
    std::function<void(Porta, const std::string&)> AoBloco;        // one whole pass-through block

    void Recebe(std::string_view bytes);
    Porta PortaSelecionada() const { return porta_; }
    bool EmPassagem() const { return passagem_; }

private:
    void Byte(char c);
    void ParaTela(std::string_view bytes);
    void EntregaTela();

    Porta porta_ = Porta::Nenhuma;
    bool passagem_ = false;
    std::string pendente_;  // a possible start of one of our sequences
    std::string bloco_;     // data of the pass-through block being received
    std::string tela_;      // screen bytes gathered during one Recebe
};

}  // namespace pdv::vt
