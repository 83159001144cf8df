// The local keyboard as a VT-100 keyboard.
#include "Teclado.h"

namespace pdv::vt {

namespace {

constexpr char Esc = '\x1b';
constexpr char F1 = '\x80';

bool FinalCsi(unsigned char c) { return c >= 0x40 && c <= 0x7e; }
bool MeioCsi(unsigned char c) { return c >= 0x20 && c <= 0x3f; }  // parameters and intermediates

}  // namespace

std::vector<TEvento> TTeclado::Traduz(std::string_view lidos)
{
    std::vector<TEvento> saida;
    for (char c : lidos) Byte(c, saida);
    return saida;
}

std::vector<TEvento> TTeclado::Expira()
{
    std::vector<TEvento> saida;
    if (pendente_.empty()) return saida;
    std::string resto = pendente_.substr(1);
    pendente_.clear();
    saida.push_back(TEvento::De(Esc));
    for (char c : resto) Byte(c, saida);
    return saida;
}

void TTeclado::Simples(char c, std::vector<TEvento>& saida)
{
    const auto u = static_cast<unsigned char>(c);
    switch (u) {
    case 0x7f: saida.push_back(TEvento::De('\b')); break;
    case 0x10: saida.push_back({TEvento::Tipo::Peso}); break;         // Ctrl-P
    case 0x02: saida.push_back({TEvento::Tipo::BalancaMuda}); break;  // Ctrl-B
    case 0x03: saida.push_back({TEvento::Tipo::Sair}); break;         // Ctrl-C
    default:
        if (u < 0x80) saida.push_back(TEvento::De(c));
        break;
    }
}

void TTeclado::Byte(char c, std::vector<TEvento>& saida)
{
    if (pendente_.empty()) {
        if (c == Esc) pendente_ = c;
        else Simples(c, saida);
        return;
    }
    const auto u = static_cast<unsigned char>(c);
    const char introdutor = pendente_.size() > 1 ? pendente_[1] : c;
    if (introdutor != '[' && introdutor != 'O') {
        // Esc followed at once by an ordinary key (or by another Esc): two keys.
        pendente_.clear();
        saida.push_back(TEvento::De(Esc));
        Byte(c, saida);
        return;
    }
    if (u < 0x20 || u >= 0x7f) {
        // A control byte cannot stand inside a sequence: what was held is no key we know.
        pendente_.clear();
        Byte(c, saida);
        return;
    }
    pendente_ += c;
    if (pendente_.size() == 2) return;
    bool completa = false;
    if (introdutor == 'O') completa = true;                                    // SS3 key
    else if (pendente_[2] == '[') completa = pendente_.size() == 4;            // Linux console F1-F5
    else completa = FinalCsi(u) || !MeioCsi(u);
    if (!completa && pendente_.size() < MaxSequencia) return;
    if (pendente_ == "\x1bOP" || pendente_ == "\x1b[11~" || pendente_ == "\x1b[[A") saida.push_back(TEvento::De(F1));
    pendente_.clear();
}

}  // namespace pdv::vt
