// A 24 x 80 VT-100 screen.
#include "Tela.h"

#include <algorithm>
#include <vector>

namespace pdv::vt {

namespace {

constexpr unsigned char Esc = 0x1b;
constexpr unsigned char Can = 0x18;
constexpr unsigned char Sub = 0x1a;

// Numeric parameters of a CSI sequence; an absent one is 0. Values saturate, since every use
// clamps them to the screen anyway.
std::vector<int> Parametros(const std::string& texto)
{
    std::vector<int> valores{0};
    for (char c : texto) {
        if (c == ';') valores.push_back(0);
        else if (c >= '0' && c <= '9') valores.back() = std::min(valores.back() * 10 + (c - '0'), 9999);
    }
    return valores;
}

int Parametro(const std::vector<int>& p, std::size_t i, int padrao)
{
    return (i < p.size() && p[i] != 0) ? p[i] : padrao;
}

}  // namespace

TTela::TTela()
{
    for (auto& l : celulas_) l.fill(' ');
}

void TTela::Escreve(std::string_view bytes)
{
    for (char c : bytes) {
        const auto u = static_cast<unsigned char>(c);
        // As on the VT-100, control characters act even in the middle of a sequence; ESC
        // starts a new one and CAN or SUB abandon it.
        if (u == Esc) {
            modo_ = Modo::Esc;
            continue;
        }
        if (u == Can || u == Sub) {
            modo_ = Modo::Texto;
            continue;
        }
        if (u < 0x20) {
            Controle(u);
            continue;
        }
        switch (modo_) {
        case Modo::Texto:
            if (u != 0x7f) Caractere(c);  // DEL is a fill byte and draws nothing
            break;
        case Modo::Esc:
            if (c == '[') {
                modo_ = Modo::Csi;
                parametros_.clear();
                parametrosDemais_ = false;
            } else modo_ = Modo::Texto;  // other escapes have no effect on this screen
            break;
        case Modo::Csi:
            if (u >= 0x40 && u <= 0x7e) {
                modo_ = Modo::Texto;
                if (!parametrosDemais_) Sequencia(c);
            } else if (parametros_.size() < MaxParametros) parametros_ += c;
            else parametrosDemais_ = true;
            break;
        }
    }
}

void TTela::Caractere(char c)
{
    if (quebraPendente_) {
        quebraPendente_ = false;
        coluna_ = 0;
        Desce();
    }
    celulas_[linha_][coluna_] = c;
    if (coluna_ == Colunas - 1) quebraPendente_ = true;
    else ++coluna_;
}

void TTela::Controle(unsigned char c)
{
    switch (c) {
    case 0x08:  // BS
        quebraPendente_ = false;
        if (coluna_ > 0) --coluna_;
        break;
    case 0x09:  // HT: tab stops every 8 columns, the last column stops too
        quebraPendente_ = false;
        coluna_ = std::min(Colunas - 1, (coluna_ / 8 + 1) * 8);
        break;
    case 0x0d:  // CR
        quebraPendente_ = false;
        coluna_ = 0;
        break;
    case 0x0a:  // LF, VT and FF all move down one row
    case 0x0b:
    case 0x0c:
        quebraPendente_ = false;
        Desce();
        break;
    default: break;  // ENQ, BEL and the rest draw nothing
    }
}

void TTela::Desce()
{
    if (linha_ < Linhas - 1) {
        ++linha_;
        return;
    }
    std::rotate(celulas_.begin(), celulas_.begin() + 1, celulas_.end());
    celulas_.back().fill(' ');
}

void TTela::Apaga(int linha, int de, int ate)
{
    for (int c = de; c < ate; ++c) celulas_[linha][c] = ' ';
}

void TTela::Sequencia(char final)
{
    if (!parametros_.empty() && parametros_[0] == '?') return;  // private modes: not the screen's
    const auto p = Parametros(parametros_);
    quebraPendente_ = false;
    switch (final) {
    case 'H':
    case 'f':  // CUP
        linha_ = std::clamp(Parametro(p, 0, 1), 1, Linhas) - 1;
        coluna_ = std::clamp(Parametro(p, 1, 1), 1, Colunas) - 1;
        break;
    case 'A': linha_ = std::max(0, linha_ - Parametro(p, 0, 1)); break;
    case 'B': linha_ = std::min(Linhas - 1, linha_ + Parametro(p, 0, 1)); break;
    case 'C': coluna_ = std::min(Colunas - 1, coluna_ + Parametro(p, 0, 1)); break;
    case 'D': coluna_ = std::max(0, coluna_ - Parametro(p, 0, 1)); break;
    case 'J': {  // ED
        const int modo = p[0];
        if (modo == 0) {
            Apaga(linha_, coluna_, Colunas);
            for (int l = linha_ + 1; l < Linhas; ++l) Apaga(l, 0, Colunas);
        } else if (modo == 1) {
            for (int l = 0; l < linha_; ++l) Apaga(l, 0, Colunas);
            Apaga(linha_, 0, coluna_ + 1);
        } else if (modo == 2) {
            for (int l = 0; l < Linhas; ++l) Apaga(l, 0, Colunas);
        }
        break;
    }
    case 'K': {  // EL
        const int modo = p[0];
        if (modo == 0) Apaga(linha_, coluna_, Colunas);
        else if (modo == 1) Apaga(linha_, 0, coluna_ + 1);
        else if (modo == 2) Apaga(linha_, 0, Colunas);
        break;
    }
    default: break;
    }
}

std::string TTela::Linha(int r) const
{
    const auto& l = celulas_.at(static_cast<std::size_t>(r - 1));
    std::string texto(l.begin(), l.end());
    texto.erase(texto.find_last_not_of(' ') + 1);
    return texto;
}

std::string TTela::Texto() const
{
    std::string texto;
    for (int r = 1; r <= Linhas; ++r) {
        if (r > 1) texto += '\n';
        texto += Linha(r);
    }
    return texto;
}

}  // namespace pdv::vt
