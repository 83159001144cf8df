// What the console needs of the listening socket; the platform implements it.
#pragma once

namespace pdv {

class TConexao;

class TServidor {
public:
    virtual ~TServidor() = default;

    virtual void DefinePorta(int porta) = 0;
    // Starts listening on all local addresses; throws TErro with the socket layer's message
    // when the port cannot be bound.
    virtual void Abre() = 0;
    // Drops every connection without disconnect events, then stops listening.
    virtual void Fecha() = 0;
    virtual bool Ativo() const = 0;
    // Current connections, 0-based, in order of acceptance.
    virtual int QuantidadeConexoes() const = 0;
    virtual TConexao* Conexao(int indice) const = 0;
};

}  // namespace pdv
