// Ordered lists of 8-bit text lines that a window can mirror: Memo1 and lstConexao.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace pdv {

// A list of byte strings with one observer. The core never shows anything itself: the
// window (or the headless printer) subscribes and mirrors each change as it happens, so
// nobody has to poll the list.
class TListaTexto {
public:
    enum class Mudanca { Acrescentada, Removida, Limpa };
    // indice: the line added or removed (unused for Limpa); texto: its bytes.
    using Observador = std::function<void(Mudanca, std::size_t indice, const std::string& texto)>;

    void Adiciona(std::string_view linha);
    // Removes the first line equal to texto, ASCII letter case ignored. False when none is.
    bool RemovePrimeiraIgual(std::string_view texto);
    void Limpa();

    const std::vector<std::string>& Linhas() const { return linhas_; }
    std::size_t Quantidade() const { return linhas_.size(); }

    // One observer at a time; an empty function removes it.
    void Observa(Observador observador) { observador_ = std::move(observador); }

private:
    std::vector<std::string> linhas_;
    Observador observador_;
};

// The print-interface choice: 0 "Serial 0", 1 "Serial 1", 2 "Paralela", -1 none.
class TEscolhaInterface {
public:
    static constexpr int Nenhuma = -1;
    using Observador = std::function<void(int indice)>;

    int ItemIndex() const { return indice_; }
    void DefineItemIndex(int indice);
    void Observa(Observador observador) { observador_ = std::move(observador); }

private:
    int indice_ = 0;
    Observador observador_;
};

}  // namespace pdv
