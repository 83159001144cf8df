// The console without a window: its panes as readable lines on standard output.
#include "plataforma/SemJanela.h"

#include "plataforma/Cp1252.h"

namespace pdv::plataforma {

TPaineisTexto::TPaineisTexto(TFTerminal& nucleo, std::FILE* saida) : nucleo_(nucleo), saida_(saida)
{
    using M = TListaTexto::Mudanca;
    nucleo_.lstConexao.Observa([this](M mudanca, std::size_t, const std::string& texto) {
        switch (mudanca) {
        case M::Acrescentada: Escreve("Terminal conectado: " + Utf8Visivel(texto)); break;
        case M::Removida: Escreve("Terminal desconectado: " + Utf8Visivel(texto)); break;
        case M::Limpa: Escreve("Lista de terminais limpa"); break;
        }
    });
    nucleo_.Memo1.Observa([this](M mudanca, std::size_t, const std::string& texto) {
        switch (mudanca) {
        case M::Acrescentada: Escreve("Simulador: " + Utf8Visivel(texto)); break;
        case M::Removida: break;  // the core never removes a single line of this pane
        case M::Limpa: Escreve("Simulador limpo"); break;
        }
    });
}

TPaineisTexto::~TPaineisTexto()
{
    nucleo_.lstConexao.Observa({});
    nucleo_.Memo1.Observa({});
}

void TPaineisTexto::Escreve(const std::string& linha)
{
    std::fprintf(saida_, "%s\n", linha.c_str());
    // Whoever reads this (a person, a pipe, a log) sees each change as it happens.
    std::fflush(saida_);
}

}  // namespace pdv::plataforma
