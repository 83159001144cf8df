// Failures of the event handlers, shown after the handler has returned.
#pragma once

#include <QObject>
#include <exception>
#include <functional>
#include <string>

namespace pdv::plataforma {

// The error box of the console: the handler that failed has already ended (what it did stays
// done), and the message is shown from the event loop afterwards, so no exception ever crosses
// Qt and socket and timer events keep flowing while the box is open.
class TRelatorFalhas : public QObject {
    Q_OBJECT
public:
    // Shows one message, already with its full stop (MensagemDeErro). Until the window sets
    // its box, a message is one line on standard error.
    std::function<void(const std::string&)> Mostra;

    TRelatorFalhas();

    // Queues the message of the failure for Mostra.
    void Relata(const std::string& mensagem);

    // Runs an event handler of the core; a failure ends it there and is reported.
    template <typename F>
    void Executa(F&& manipulador) noexcept
    {
        try {
            manipulador();
        } catch (const std::exception& e) {
            Relata(e.what());
        } catch (...) {
            Relata("Unknown failure");
        }
    }
};

// One line on standard error, as the headless console shows a failure.
void EscreveFalha(const std::string& mensagem);

}  // namespace pdv::plataforma
