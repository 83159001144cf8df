// The listening server and its connections on one epoll set, watched by Qt through one notifier.
#pragma once

#include <QObject>
#include <QSocketNotifier>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "console/Servidor.h"
#include "terminal/Conexao.h"

struct sockaddr;

namespace pdv::plataforma {

class TServidorRede;

// What the server reports to whoever drives the terminals (the core's handlers). The server
// calls them from its own event handlers; they must not throw (TConsole wraps them).
struct TEventosRede {
    std::function<void(TConexao&)> AoConectar;
    std::function<void(TConexao&, std::string_view)> AoLer;
    std::function<void(TConexao&)> AoDesconectar;
};

// Dotted IPv4 text of a peer; an IPv4-mapped IPv6 address gives its IPv4 part.
std::string EnderecoIPv4(const sockaddr* endereco);

// One terminal's TCP connection. What the core sends is kept in order and written when the
// loop turns (one write for everything a read's steps sent) or as soon as the kernel takes it,
// so a send never loses bytes. A terminal that stops reading would make that backlog grow
// without end: past LimiteSaidaPendente the connection is condemned, takes nothing more, and
// its server closes it and runs the disconnect handling later, from the event loop, never
// inside the send or the handler that sent.
class TConexaoRede final : public TConexao {
public:
    static constexpr std::size_t LimiteSaidaPendente = 1 << 20;  // 1 MiB of unsent output

    enum class Situacao {
        Aberta,     // serving: reads reach the core, sends are written
        Condenada,  // ended or over the limit: its disconnect handling is queued
        Encerrada,  // handled, or dropped by the server's close: no event will follow
    };

    TConexaoRede(int fd, std::string endereco, TServidorRede& servidor);
    ~TConexaoRede() override;
    TConexaoRede(const TConexaoRede&) = delete;
    TConexaoRede& operator=(const TConexaoRede&) = delete;

    void Envia(std::string_view bytes) override;
    // Read at acceptance and kept, so the disconnect handling can still read it after the
    // socket has closed.
    std::string EnderecoRemoto() const override { return endereco_; }

    Situacao Estado() const { return situacao_; }
    std::size_t SaidaPendente() const { return saida_.size() - enviados_; }

private:
    friend class TServidorRede;

    // Writes what the kernel takes now; false when the connection broke.
    bool Descarrega();
    void QuerEscrever(bool quer);

    int fd_;
    std::string endereco_;
    TServidorRede& servidor_;
    Situacao situacao_ = Situacao::Aberta;
    std::string saida_;          // unsent output; saida_[enviados_..] is still to go
    std::size_t enviados_ = 0;
    bool naFila_ = false;        // waits in the server's list of connections to flush
    bool esperaEscrita_ = false; // EPOLLOUT is on: the kernel took less than we had
    bool despedindo_ = false;    // dropped by Fecha, handing over its last bytes
    std::uint64_t despedida_ = 0;  // which goodbye this is, for its deadline
};

// The rest of the program sees only TServidor and TEventosRede. Qt's own sockets cost one
// poll entry per connection on every wake-up of the loop; here the kernel keeps one epoll set
// for all of them and Qt watches that set's one descriptor, so a wake-up costs what is ready,
// not how many terminals are connected.
class TServidorRede final : public QObject, public TServidor {
    Q_OBJECT
public:
    // How long a connection dropped by Fecha may take to hand its last bytes (the goodbye) to
    // the terminal before it is cut.
    static constexpr int PrazoDespedidaMs = 3000;

    explicit TServidorRede(TEventosRede eventos, QObject* pai = nullptr);
    ~TServidorRede() override;

    void DefinePorta(int porta) override { porta_ = porta; }
    // Listens on every local IPv4 address. Throws TErro "Windows socket error: %s (%d), on
    // API '%s'" with the system's text, number and call when the port cannot be taken.
    void Abre() override;
    // Drops every connection without disconnect events; each one still hands what it has
    // pending to its terminal (within PrazoDespedidaMs) before it closes.
    void Fecha() override;
    bool Ativo() const override { return escuta_ >= 0; }
    int QuantidadeConexoes() const override { return static_cast<int>(conexoes_.size()); }
    TConexao* Conexao(int indice) const override;

    int Porta() const { return porta_; }
    // Connections dropped by Fecha that are still handing over their last bytes.
    int Despedidas() const { return static_cast<int>(despedidas_.size()); }

signals:
    // Every connection dropped by Fecha has finished closing.
    void DespedidasConcluidas();

private:
    friend class TConexaoRede;

    void Prontos();  // the epoll set has events
    void Aceita();
    void Le(TConexaoRede& conexao);
    void Condena(TConexaoRede& conexao);
    void TrataCondenadas();
    void AgendaDescarga(TConexaoRede& conexao);
    void DescarregaTodas();
    void Despede(std::unique_ptr<TConexaoRede> conexao);
    void EncerraDespedida(TConexaoRede* conexao);
    void PrazoDaDespedida(std::uint64_t despedida);
    void Observa(int fd, std::uint32_t eventos, void* dono, bool novo);

    TEventosRede eventos_;
    int ep_ = -1;
    int escuta_ = -1;
    int porta_ = 0;
    std::unique_ptr<QSocketNotifier> notificador_;
    std::vector<std::unique_ptr<TConexaoRede>> conexoes_;  // open, in order of acceptance
    std::vector<std::unique_ptr<TConexaoRede>> despedidas_;
    std::vector<TConexaoRede*> aDescarregar_;  // connections with output waiting for the turn's end
    std::vector<TConexaoRede*> condenadas_;
    bool descargaAgendada_ = false;
    bool condenadasAgendadas_ = false;
    bool dentroDosProntos_ = false;
    std::uint64_t despedidas_feitas_ = 0;
};

}  // namespace pdv::plataforma
