// The running console: the core, its listening server and its tick, on Qt's event loop.
#pragma once

#include <QObject>
#include <QTimer>

#include "console/TFTerminal.h"
#include "plataforma/Falhas.h"
#include "plataforma/Rede.h"

namespace pdv::plataforma {

// One per program. The window owns it and only mirrors it; the headless program runs the same
// object with no window. Every call into the core goes through the failure relay.
class TConsole : public QObject {
    Q_OBJECT
public:
    static constexpr int TiquePadraoMs = 1000;

    // Creates the empty registry and starts the tick: from here on Timer1 runs, whether the
    // server listens or not.
    explicit TConsole(QObject* pai = nullptr);
    // Runs the exit's greeting if Sai has not.
    ~TConsole() override;

    TFTerminal& Nucleo() { return nucleo_; }
    TServidorRede& Servidor() { return servidor_; }
    TRelatorFalhas& Falhas() { return falhas_; }
    QTimer& Timer1() { return Timer1_; }

    // The connect button: stops the server when it listens, else starts it.
    void Conecta();
    // Every way out of the program: greets the connected terminals and lets the registry go,
    // then emits Encerrado once their last bytes are out (or their deadline has passed).
    void Sai();
    bool Saindo() const { return saindo_; }

    // The tick's period: PDV_TIQUE_MS when set to a positive number (for tests only, so they
    // need not wait whole seconds), else TiquePadraoMs.
    static int PeriodoDoTique();
    // The decimal separator of the host's locale (LC_NUMERIC as the environment sets it).
    static char SeparadorDoLocal();

signals:
    void Encerrado();

private:
    void Conclui();

    TRelatorFalhas falhas_;
    TFTerminal nucleo_;
    TServidorRede servidor_;
    QTimer Timer1_;
    bool saindo_ = false;
    bool concluido_ = false;
};

}  // namespace pdv::plataforma
