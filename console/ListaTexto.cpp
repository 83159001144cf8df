// Ordered text lists with a change observer.
#include "console/ListaTexto.h"

#include <algorithm>

namespace pdv {

namespace {

char Minuscula(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// Only ASCII letters are folded; any other byte, such as an 8-bit accented letter, must match
// exactly.
bool IguaisSemCaixa(std::string_view a, std::string_view b)
{
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return Minuscula(x) == Minuscula(y); });
}

}  // namespace

void TListaTexto::Adiciona(std::string_view linha)
{
    linhas_.emplace_back(linha);
    // The observer gets the index of the new last line, for example 0 on an empty list.
    if (observador_) observador_(Mudanca::Acrescentada, linhas_.size() - 1, linhas_.back());
}

bool TListaTexto::RemovePrimeiraIgual(std::string_view texto)
{
    auto it = std::find_if(linhas_.begin(), linhas_.end(),
                           [&](const std::string& linha) { return IguaisSemCaixa(linha, texto); });
    if (it == linhas_.end()) return false;
    const std::size_t indice = static_cast<std::size_t>(it - linhas_.begin());
    // Moved out before the erase so the observer still gets the text, with the index it had before
    // removal.
    std::string removida = std::move(*it);
    linhas_.erase(it);
    if (observador_) observador_(Mudanca::Removida, indice, removida);
    return true;
}

void TListaTexto::Limpa()
{
    linhas_.clear();
    // Limpa reports index 0 and an empty text, and the observer is told even when the list was
    // already empty.
    if (observador_) observador_(Mudanca::Limpa, 0, std::string());
}

void TEscolhaInterface::DefineItemIndex(int indice)
{
    // Any value outside 0..2, such as 3 or -5, becomes Nenhuma; the observer runs even when the
    // value is unchanged.
    indice_ = (indice >= 0 && indice <= 2) ? indice : Nenhuma;
    if (observador_) observador_(indice_);
}

}  // namespace pdv
