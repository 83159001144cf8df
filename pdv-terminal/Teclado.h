// The local keyboard as a VT-100 keyboard: one byte per key, and a few keys of our own.
#pragma once

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

namespace pdv::vt {

// A key read from the local terminal: a byte for the server, or a command of this program.
struct TEvento {
    enum class Tipo { Byte, Peso, BalancaMuda, Sair };
    Tipo tipo = Tipo::Byte;
    char byte = 0;  // for Tipo::Byte

    static TEvento De(char b) { return {Tipo::Byte, b}; }
    bool operator==(const TEvento&) const = default;
};

// Letters and other ASCII keys go as typed (the server upper-cases), Backspace (DEL) as BS,
// Enter as the CR a raw terminal gives, Esc as ESC, F1 (ESC O P, ESC [11~, or ESC [[A on the
// Linux console) as the byte 0x80. Other function and cursor keys send nothing, since their
// ESC would cancel the server's field. Bytes above 0x7F (a UTF-8 accent) are dropped: the
// VT-100 keyboard has none, and 0x80 is F1. Ctrl-P asks for a new weight, Ctrl-B makes the
// scale silent or talkative, Ctrl-C quits.
//
// Esc alone and the start of a sequence look the same: after an ESC the caller waits at most
// EsperaEsc for more bytes and then calls Expira.
class TTeclado {
public:
    static constexpr std::chrono::milliseconds EsperaEsc{50};

    std::vector<TEvento> Traduz(std::string_view lidos);
    bool EscPendente() const { return !pendente_.empty(); }
    // The wait after ESC ran out: it was the Esc key, and what followed it, typed keys.
    std::vector<TEvento> Expira();

private:
    void Byte(char c, std::vector<TEvento>& saida);
    void Simples(char c, std::vector<TEvento>& saida);

    static constexpr std::size_t MaxSequencia = 16;
    std::string pendente_;  // an ESC and what followed it so far
};

}  // namespace pdv::vt
