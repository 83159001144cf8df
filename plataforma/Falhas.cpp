// Failures of the event handlers, shown after the handler has returned.
#include "plataforma/Falhas.h"

#include <cstdio>

#include "console/Erro.h"
#include "plataforma/Cp1252.h"

namespace pdv::plataforma {

TRelatorFalhas::TRelatorFalhas() : Mostra(EscreveFalha) {}

void TRelatorFalhas::Relata(const std::string& mensagem)
{
    QMetaObject::invokeMethod(
        this, [this, texto = MensagemDeErro(mensagem)] {
            if (Mostra) Mostra(texto);
        },
        Qt::QueuedConnection);
}

void EscreveFalha(const std::string& mensagem)
{
    std::fprintf(stderr, "%s\n", Utf8Visivel(mensagem).c_str());
    std::fflush(stderr);
}

}  // namespace pdv::plataforma
