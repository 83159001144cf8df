// One till's VT-100 terminal.
#include "TerminalVT.h"

#include <algorithm>
#include <cstdio>

namespace pdv::vt {

namespace {

// Named ASCII control bytes: the scale is polled with ENQ, and it answers between STX and ETX.
constexpr char Enq = '\x05';
constexpr char Stx = '\x02';
constexpr char Etx = '\x03';

}  // namespace

// Digits before the first '.' or ',' build the kilograms, and up to three digits after it build
// the fraction. A second separator, a sign or any other byte rejects the text. Example: "1,5"
// gives inteiro 1 and fracao 5 with one decimal, which is padded to 500, so the result is 1500 g.
std::optional<int> LePeso(std::string_view texto)
{
    long inteiro = 0;
    int decimais = -1;  // -1: no separator seen yet
    int fracao = 0;
    bool algarismo = false;
    for (char c : texto) {
        if (c >= '0' && c <= '9') {
            algarismo = true;
            if (decimais < 0) {
                inteiro = inteiro * 10 + (c - '0');
                // PesoMaximo / 1000 is 99, so a run of integer digits is cut off as soon as it
                // passes 99 kg, before the long can grow large.
                if (inteiro > PesoMaximo / 1000) return std::nullopt;
            } else {
                // A fourth decimal is finer than a gram, so the text is rejected.
                if (++decimais > 3) return std::nullopt;
                fracao = fracao * 10 + (c - '0');
            }
        } else if ((c == '.' || c == ',') && decimais < 0) decimais = 0;
        else return std::nullopt;
    }
    // A text with no digit, such as "" or ".", is no weight.
    if (!algarismo) return std::nullopt;
    // Scales the fraction up to thousandths. "12" has no separator, so it is padded three times to
    // 0; "2." is padded the same way and gives 2000.
    for (int d = std::max(decimais, 0); d < 3; ++d) fracao *= 10;
    const long gramas = inteiro * 1000 + fracao;
    // The integer check alone still lets "99.9995"-like values through only up to 99.999, so this
    // final check catches the whole weight in grams.
    if (gramas > PesoMaximo) return std::nullopt;
    return static_cast<int>(gramas);
}

std::string FormataPeso(int gramas)
{
    char texto[16];
    // Example: 5 gives "0.005" and 99999 gives "99.999".
    std::snprintf(texto, sizeof texto, "%d.%03d", gramas / 1000, gramas % 1000);
    return texto;
}

std::string RespostaBalanca(int gramas)
{
    char texto[16];
    // Clamping keeps the number to five digits, so the answer is always seven bytes. Example: 1500
    // gives STX "01500" ETX.
    std::snprintf(texto, sizeof texto, "%c%05d%c", Stx, std::clamp(gramas, 0, PesoMaximo), Etx);
    return texto;
}

// The stored weight goes through DefinePeso, so it is clamped like any later change.
TTerminalVT::TTerminalVT(Porta impressora, int pesoGramas) : impressora_(impressora)
{
    DefinePeso(pesoGramas);
    // The device splitter sends screen bytes to the screen and pass-through blocks to Bloco.
    dispositivos_.AoTela = [this](std::string_view bytes) { tela_.Escreve(bytes); };
    dispositivos_.AoBloco = [this](Porta porta, const std::string& dados) { Bloco(porta, dados); };
}

void TTerminalVT::Recebe(std::string_view bytes) { dispositivos_.Recebe(bytes); }

void TTerminalVT::Tecla(std::string_view bytes) { Envia(bytes); }

void TTerminalVT::DefinePeso(int gramas) { pesoGramas_ = std::clamp(gramas, 0, PesoMaximo); }

void TTerminalVT::Envia(std::string_view bytes)
{
    // Empty output is never passed on, and nothing leaves while no AoEnviar is set.
    if (!bytes.empty() && AoEnviar) AoEnviar(bytes);
}

void TTerminalVT::Bloco(Porta porta, const std::string& dados)
{
    // The ENQs are counted once because one block may be both scale polls and printer data when
    // the printer also sits on serial 0.
    const auto enqs = std::count(dados.begin(), dados.end(), Enq);
    if (porta == Porta::Serial0) {  // the scale hangs on serial 0 only
        for (long i = 0; i < enqs; ++i) {
            ++consultas_;
            // Each ENQ gets its own answer. A mute scale still counts the poll in consultas_ but
            // sends nothing.
            if (!balancaMuda_) Envia(RespostaBalanca(pesoGramas_));
        }
    }
    // Blocks for any port other than the printer's stop here, and so does every block when the
    // printer is set to Nenhuma.
    if (porta != impressora_ || porta == Porta::Nenhuma) return;
    // ENQ is a control byte to the printer: it prints none, and a block that held nothing but
    // scale polls (the printer may share serial 0 with the scale) is no line.
    std::string linha = dados;
    if (enqs > 0) {
        // The ENQs are removed from the printed line. A block made only of ENQs leaves nothing to
        // print.
        std::erase(linha, Enq);
        if (linha.empty()) return;
    }
    // The count and the last line change only for blocks that really print.
    ++impressas_;
    ultimaImpressa_ = linha;
    if (AoImprimir) AoImprimir(linha);
}

}  // namespace pdv::vt
