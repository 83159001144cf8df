// Every byte sent to a terminal: text, cursor, erase, the scale poll and printing.
#include <string>

#include "console/TFTerminal.h"
#include "terminal/Conexao.h"

namespace pdv {

namespace {

constexpr std::string_view LimpaSequencia = "\x1b[H\x1b[J";
constexpr std::string_view ControladorLiga = "\x1b[5i";     // printer controller on
constexpr std::string_view ControladorDesliga = "\x1b[4i";  // printer controller off
constexpr std::string_view PortaSerial0 = "\x1b[?24h";
constexpr std::string_view PortaSerial1 = "\x1b[?24r";
constexpr std::string_view PortaParalela = "\x1b[?24l";

void DoisDigitos(std::string& saida, unsigned valor)
{
    if (valor < 10) saida += '0';
    saida += std::to_string(valor);
}

std::string Bloco(std::string_view porta, std::string_view dados)
{
    std::string bloco;
    bloco.reserve(porta.size() + ControladorLiga.size() + dados.size() + ControladorDesliga.size());
    bloco.append(porta).append(ControladorLiga).append(dados).append(ControladorDesliga);
    return bloco;
}

}  // namespace

void TFTerminal::Envia(TTerminal& terminal, std::string_view texto)
{
    // Nothing to send is no send at all; a record without a connection takes nothing.
    if (texto.empty() || !terminal.Cliente) return;
    terminal.Cliente->Envia(texto);
}

void TFTerminal::PosicionaCursor(TTerminal& terminal, std::uint8_t linha, std::uint8_t coluna)
{
    std::string sequencia = "\x1b[";
    DoisDigitos(sequencia, linha);
    sequencia += ';';
    DoisDigitos(sequencia, coluna);
    sequencia += 'H';
    Envia(terminal, sequencia);
}

void TFTerminal::LimpaTela(TTerminal& terminal)
{
    Envia(terminal, LimpaSequencia);
    PosicionaCursor(terminal, 1, 1);
}

void TFTerminal::SolicitaPeso(TTerminal& terminal)
{
    // The scale always hangs on serial 0, whatever port the receipts use.
    Envia(terminal, Bloco(PortaSerial0, "\x05"));
}

void TFTerminal::ImprimeLinha(TTerminal& terminal, std::string_view texto)
{
    if (!terminal.ImprimeCupom) {
        Memo1.Adiciona(texto);
        return;
    }
    // Read at every line: a choice changed on the console counts from the next line.
    switch (rgSerial.ItemIndex()) {
    case 0: Envia(terminal, Bloco(PortaSerial0, texto)); break;
    case 1: Envia(terminal, Bloco(PortaSerial1, texto)); break;
    case 2: Envia(terminal, Bloco(PortaParalela, texto)); break;
    default: break;  // no interface chosen: the line goes nowhere
    }
}

}  // namespace pdv
