// The running console: the core, its listening server and its tick, on Qt's event loop.
#include "plataforma/Console.h"

#include <chrono>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace pdv::plataforma {

namespace {

// Each of the three network events runs the core inside falhas.Executa, so an exception from the
// core is reported and does not escape into the network code. The handlers hold references to
// nucleo and falhas.
TEventosRede EventosDoNucleo(TFTerminal& nucleo, TRelatorFalhas& falhas)
{
    return {
        [&](TConexao& c) { falhas.Executa([&] { nucleo.servidorClientConnect(c); }); },
        [&](TConexao& c, std::string_view bytes) { falhas.Executa([&] { nucleo.servidorClientRead(c, bytes); }); },
        [&](TConexao& c) { falhas.Executa([&] { nucleo.servidorClientDisconnect(c); }); },
    };
}

}  // namespace

// falhas_ and nucleo_ are declared before servidor_, so they already exist when the server takes
// handlers that refer to them, and they are destroyed after it.
TConsole::TConsole(QObject* pai)
    : QObject(pai), servidor_(EventosDoNucleo(nucleo_, falhas_), this)
{
    // The core gets its server before FormCreate runs.
    nucleo_.servidor = &servidor_;
    falhas_.Executa([&] { nucleo_.FormCreate(); });
    Timer1_.setInterval(PeriodoDoTique());
    // PDV_MEDE_TIQUE set: each tick's walk time on standard error, for load measurements.
    const bool medeTique = std::getenv("PDV_MEDE_TIQUE") != nullptr;
    // medeTique is read once, at construction, so changing the variable later has no effect.
    connect(&Timer1_, &QTimer::timeout, this, [this, medeTique] {
        const auto inicio = std::chrono::steady_clock::now();
        falhas_.Executa([&] { nucleo_.Timer1Timer(); });
        if (medeTique)
            std::fprintf(stderr, "tick: %d connections, %.3f ms\n", servidor_.QuantidadeConexoes(),
                         std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - inicio).count());
    });
    Timer1_.start();
    // When the last goodbye has gone out, Conclui finishes the exit.
    connect(&servidor_, &TServidorRede::DespedidasConcluidas, this, &TConsole::Conclui);
}

TConsole::~TConsole()
{
    // FormDestroy runs here only if Sai did not already run it. The core's pointer is cleared
    // because servidor_ is destroyed before nucleo_.
    if (!saindo_) falhas_.Executa([&] { nucleo_.FormDestroy(); });
    nucleo_.servidor = nullptr;
}

void TConsole::Conecta()
{
    // Once leaving has started, the button does nothing.
    if (saindo_) return;
    falhas_.Executa([&] { nucleo_.actConectaExecute(); });
}

void TConsole::Sai()
{
    if (saindo_) return;
    saindo_ = true;
    // The tick stops first, so Timer1Timer cannot run after FormDestroy.
    Timer1_.stop();
    // A failure here is reported like any other; the way out goes on regardless.
    falhas_.Executa([&] { nucleo_.FormDestroy(); });
    // With no goodbye pending, Conclui is queued instead of called, so Encerrado is emitted from
    // the event loop after Sai has returned.
    if (servidor_.Despedidas() == 0)
        QMetaObject::invokeMethod(this, &TConsole::Conclui, Qt::QueuedConnection);
}

void TConsole::Conclui()
{
    // Encerrado is emitted only after Sai, and only once, however many times this is reached.
    if (!saindo_ || concluido_) return;
    concluido_ = true;
    emit Encerrado();
}

int TConsole::PeriodoDoTique()
{
    if (const char* texto = std::getenv("PDV_TIQUE_MS")) {
        char* fim = nullptr;
        const long ms = std::strtol(texto, &fim, 10);
        // The whole text must be a number from 1 to 60000. "250" gives 250 ms; "250ms", "0" or
        // "70000" fall back to TiquePadraoMs.
        if (fim != texto && *fim == '\0' && ms > 0 && ms <= 60000) return static_cast<int>(ms);
    }
    return TiquePadraoMs;
}

char TConsole::SeparadorDoLocal()
{
    const std::lconv* convencoes = std::localeconv();
    // When the locale gives no decimal point, '.' is used.
    if (convencoes && convencoes->decimal_point && convencoes->decimal_point[0] != '\0')
        return convencoes->decimal_point[0];
    return '.';
}

}  // namespace pdv::plataforma
