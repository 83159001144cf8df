// SIGINT and SIGTERM as an event of the loop, so they leave the program as its exit does.
#pragma once

#include <QObject>
#include <QSocketNotifier>

namespace pdv::plataforma {

// A signal handler may do almost nothing: it writes one byte to a socket pair, and the loop
// reads it and emits Pedido, where the exit can run like any other event.
class TSinaisDeSaida : public QObject {
    Q_OBJECT
public:
    explicit TSinaisDeSaida(QObject* pai = nullptr);
    ~TSinaisDeSaida() override;

signals:
    void Pedido(int sinal);

private:
    void Le();

    QSocketNotifier* aviso_ = nullptr;
};

}  // namespace pdv::plataforma
