// A 24 x 80 VT-100 screen: cursor, clear and erase, backspace, tab, text with wrap and scroll.
#pragma once

#include <array>
#include <string>
#include <string_view>

namespace pdv::vt {

class TTela {
public:
    static constexpr int Linhas = 24;
    static constexpr int Colunas = 80;

    TTela();

    // Draws the bytes; escape sequences may be split across calls.
    void Escreve(std::string_view bytes);

    // Row r (1-based) without its trailing blanks.
    std::string Linha(int r) const;
    // Every row, trailing blanks cut, joined by "\n" (24 rows).
    std::string Texto() const;
    int LinhaCursor() const { return linha_ + 1; }   // 1-based
    int ColunaCursor() const { return coluna_ + 1; }  // 1-based

private:
    void Caractere(char c);
    void Controle(unsigned char c);
    void Sequencia(char final);
    void Apaga(int linha, int de, int ate);  // blanks columns [de, ate) of a row
    void Desce();

    // A CSI sequence longer than this is no sequence of a VT-100: it is read to its end
    // and ignored, so that a stream of digits cannot grow the buffer without bound.
    static constexpr std::size_t MaxParametros = 32;

    enum class Modo { Texto, Esc, Csi };
    std::array<std::array<char, Colunas>, Linhas> celulas_{};
    int linha_ = 0;
    int coluna_ = 0;
    bool quebraPendente_ = false;  // the last column was written: the next text wraps
    Modo modo_ = Modo::Texto;
    std::string parametros_;       // of the CSI sequence being read
    bool parametrosDemais_ = false;
};

}  // namespace pdv::vt
