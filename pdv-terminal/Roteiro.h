// Key scripts (--teclas) and the command line of pdv-terminal.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Dispositivos.h"

namespace pdv::vt {

// One step of a key script: bytes to send, then a pause.
struct TPasso {
    std::string bytes;
    int pausaMs = 0;
    bool operator==(const TPasso&) const = default;
};

struct TRoteiro {
    std::vector<TPasso> passos;
    std::string erro;  // empty when the script was read
};

// Reads a key script: plain characters are sent as they are; "\r" is CR, "\e" ESC, "\b" BS,
// "\t" HT, "\n" LF, "\F1" the F1 byte 0x80, "\xHH" any byte, "\\" a backslash, and "\pN" pauses
// N milliseconds ("\pN;" when a digit key follows). Keys between two pauses form one step.
TRoteiro LeRoteiro(std::string_view texto);

struct TOpcoes {
    std::string host = "localhost";
    std::string porta = "1001";
    std::string origem;                  // local address to connect from; empty: any
    int pesoGramas = 0;
    bool balancaMuda = false;
    Porta impressora = Porta::Serial0;
    std::optional<std::string> cupom;    // receipt file; "-" is the standard output
    std::optional<std::string> teclas;   // scripted mode
    int quietoMs = 500;                  // scripted: the server is done when quiet this long
    int limiteS = 30;                    // scripted: give up waiting after this long
    bool ajuda = false;
    std::string erro;                    // empty when the command line was read
};

TOpcoes LeOpcoes(const std::vector<std::string>& argumentos);
extern const char* const Uso;
std::string NomePorta(Porta porta);

}  // namespace pdv::vt
