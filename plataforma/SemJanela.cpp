// The console without a window: its panes as readable lines on standard output.
#include "plataforma/SemJanela.h"

#include <QTimer>

#include "plataforma/Cp1252.h"

namespace pdv::plataforma {

TPaineisTexto::TPaineisTexto(TFTerminal& nucleo, std::FILE* saida) : nucleo_(nucleo), saida_(saida)
{
    // Fully buffered even on a terminal: the flush at the turn's end is what shows the lines.
    std::setvbuf(saida_, nullptr, _IOFBF, 1 << 16);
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
    std::fflush(saida_);
}

void TPaineisTexto::Escreve(const std::string& linha)
{
    std::fprintf(saida_, "%s\n", linha.c_str());
    if (descargaAgendada_) return;
    descargaAgendada_ = true;
    QTimer::singleShot(0, this, [this] {
        descargaAgendada_ = false;
        std::fflush(saida_);
    });
}

}  // namespace pdv::plataforma
