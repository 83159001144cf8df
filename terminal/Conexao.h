// What the core needs of one terminal's connection; the socket layer implements it.
#pragma once

#include <string>
#include <string_view>

namespace pdv {

struct TTerminal;

// One connected terminal as the core sees it. The platform owns the object; the core only
// sends through it and keeps the record reference in its user-data slot.
class TConexao {
public:
    virtual ~TConexao() = default;

    // Hands the bytes to the connection in one piece. A broken connection may throw after
    // the platform has run its disconnect handling.
    virtual void Envia(std::string_view bytes) = 0;
    // The peer's IPv4 address in dotted-decimal form, without the port.
    virtual std::string EnderecoRemoto() const = 0;

    // User-data slot: the terminal record bound to this connection, not owned.
    TTerminal* Dados = nullptr;
};

}  // namespace pdv
