// One terminal's TCP connection on Qt: ordered, bounded output and a disconnect reported once.
#pragma once

#include <QObject>
#include <QTcpSocket>
#include <string>
#include <string_view>

#include "terminal/Conexao.h"

namespace pdv::plataforma {

class TServidorQt;

// The socket keeps in order whatever the kernel cannot take at once and writes it as soon as
// it can, so a send never loses bytes. A terminal that stops reading would make that backlog
// grow without end: past LimiteSaidaPendente the connection is condemned, takes nothing more,
// and its server closes it and runs the disconnect handling later, from the event loop, never
// inside the send or the handler that sent.
class TConexaoQt final : public QObject, public TConexao {
    Q_OBJECT
public:
    static constexpr qint64 LimiteSaidaPendente = 1 << 20;  // 1 MiB of unsent output

    enum class Situacao {
        Aberta,     // serving: reads reach the core, sends are written
        Condenada,  // ended or over the limit: its disconnect handling is queued
        Encerrada,  // handled, or dropped by the server's close: no event will follow
    };

    // Takes the socket over (it becomes a child of this object).
    TConexaoQt(QTcpSocket* socket, TServidorQt& servidor);
    ~TConexaoQt() override;

    void Envia(std::string_view bytes) override;
    // Read at acceptance and kept, so the disconnect handling can still read it after the
    // socket has closed.
    std::string EnderecoRemoto() const override { return endereco_; }

    Situacao Estado() const { return situacao_; }
    qint64 SaidaPendente() const { return socket_->bytesToWrite(); }
    QTcpSocket& Socket() { return *socket_; }

private:
    friend class TServidorQt;

    void Recebe();
    void Condena();
    // Stops every signal towards the server; what the socket does from here on is only its own.
    void Solta();

    QTcpSocket* socket_;
    TServidorQt& servidor_;
    std::string endereco_;
    Situacao situacao_ = Situacao::Aberta;
};

// Dotted IPv4 text of an address; an IPv4-mapped IPv6 address gives its IPv4 part.
std::string EnderecoIPv4(const QHostAddress& endereco);

}  // namespace pdv::plataforma
