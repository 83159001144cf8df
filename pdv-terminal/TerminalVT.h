// One till's VT-100 terminal: the screen, the scale on serial 0 and the receipt printer.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "Dispositivos.h"
#include "Tela.h"

namespace pdv::vt {

// The scale weighs in grams and answers with five digits: 99.999 kg is its top.
inline constexpr int PesoMaximo = 99999;

// "1.234", "1,234", "0.5" or "12" kilograms as grams; no sign, at most three decimals, at most
// PesoMaximo. Empty when the text is not such a weight.
std::optional<int> LePeso(std::string_view texto);
// Grams as kilograms with three decimals: 1234 gives "1.234".
std::string FormataPeso(int gramas);
// The scale's answer: STX, the weight in grams as five digits, ETX (1234 gives STX "01234" ETX).
std::string RespostaBalanca(int gramas);

// Owns no socket, so that one process can run many of them: what the server sends goes in
// through Recebe, and what the terminal sends back (keys, the scale's answers) leaves through
// AoEnviar. Pass-through blocks go to the device on their port: on serial 0 every ENQ is
// answered by the scale; on the printer's port each block is one printed line. A block for a
// port with nothing on it is dropped.
class TTerminalVT {
public:
    explicit TTerminalVT(Porta impressora = Porta::Serial0, int pesoGramas = 0);

    std::function<void(std::string_view)> AoEnviar;     // bytes for the server
    std::function<void(const std::string&)> AoImprimir;  // one printed line, as received

    // Bytes from the server; sequences and blocks may be split anywhere across calls.
    void Recebe(std::string_view bytes);
    // Keys typed on the keyboard: sent as they are.
    void Tecla(std::string_view bytes);

    void DefinePeso(int gramas);  // clamped to 0 .. PesoMaximo
    int Peso() const { return pesoGramas_; }
    void DefineBalancaMuda(bool muda) { balancaMuda_ = muda; }
    bool BalancaMuda() const { return balancaMuda_; }

    Porta Impressora() const { return impressora_; }
    const TTela& Tela() const { return tela_; }
    const std::string& UltimaImpressa() const { return ultimaImpressa_; }
    long Impressas() const { return impressas_; }      // lines printed so far
    long Consultas() const { return consultas_; }      // ENQs that reached the scale

private:
    void Bloco(Porta porta, const std::string& dados);
    void Envia(std::string_view bytes);

    TTela tela_;
    TDispositivos dispositivos_;
    Porta impressora_;
    int pesoGramas_ = 0;
    bool balancaMuda_ = false;
    std::string ultimaImpressa_;
    long impressas_ = 0;
    long consultas_ = 0;
};

}  // namespace pdv::vt
