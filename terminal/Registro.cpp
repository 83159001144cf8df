// Terminal records: find, create, reset and release, keyed by peer address.
#include <algorithm>

#include "console/TFTerminal.h"

namespace pdv {

TTerminal* TFTerminal::LocalizaTerminal(std::string_view endereco) const
{
    // The registry holds at most one record per address, so the first match is the only one.
    for (const auto& terminal : ListaTerminais)
        if (terminal->Endereco == endereco) return terminal.get();
    return nullptr;
}

TTerminal& TFTerminal::ObtemTerminal(std::string_view endereco)
{
    if (TTerminal* existente = LocalizaTerminal(endereco)) return *existente;
    auto novo = std::make_unique<TTerminal>();
    novo->Endereco = endereco;
    ListaTerminais.push_back(std::move(novo));
    return *ListaTerminais.back();
}

void TFTerminal::LiberaTerminal(TTerminal* terminal)
{
    if (!terminal) return;
    terminal->Cliente = nullptr;
    LimpaLista(&terminal->Itens);
    // Found by identity: the caller's reference is the record, whatever its address.
    auto it = std::find_if(ListaTerminais.begin(), ListaTerminais.end(),
                           [&](const std::unique_ptr<TTerminal>& t) { return t.get() == terminal; });
    if (it != ListaTerminais.end()) ListaTerminais.erase(it);
}

void TFTerminal::LimpaLista(TListaItens* lista)
{
    if (!lista) return;
    while (!lista->empty()) lista->pop_back();  // last to first
}

void TFTerminal::LimpaLista(TListaTerminais* lista)
{
    if (!lista) return;
    while (!lista->empty()) {
        LimpaLista(&lista->back()->Itens);
        lista->pop_back();
    }
}

void TFTerminal::ReiniciaTerminal(TTerminal& terminal)
{
    terminal.Estado = 10;
    terminal.EstadoRetorno = -2;
    terminal.Tempo = 0;
    terminal.Posicao = 0;
    terminal.Editando = false;
    terminal.Operador.clear();
    terminal.Total = 0;
    LimpaLista(&terminal.Itens);
}

}  // namespace pdv
