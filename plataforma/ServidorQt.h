// The listening server on Qt: accepts terminals and keeps their connections in order.
#pragma once

#include <QObject>
#include <QTcpServer>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "console/Servidor.h"

namespace pdv::plataforma {

class TConexaoQt;

// What the server reports to whoever drives the terminals (the core's handlers). The server
// calls them from its own event handlers; they must not throw (TConsole wraps them).
struct TEventosRede {
    std::function<void(TConexao&)> AoConectar;
    std::function<void(TConexao&, std::string_view)> AoLer;
    std::function<void(TConexao&)> AoDesconectar;
};

// The rest of the program sees only TServidor and TEventosRede, so the socket layer can be
// replaced (another event dispatcher) without touching the core or the window.
class TServidorQt final : public QObject, public TServidor {
    Q_OBJECT
public:
    // How long a closed connection may take to hand its last bytes (the goodbye) to the
    // terminal before it is cut.
    static constexpr int PrazoDespedidaMs = 3000;

    explicit TServidorQt(TEventosRede eventos, QObject* pai = nullptr);
    ~TServidorQt() override;

    void DefinePorta(int porta) override { porta_ = porta; }
    // Listens on every local IPv4 address. Throws TErro "Windows socket error: %s (%d), on
    // API '%s'" with the system's text, number and call when the port cannot be taken.
    void Abre() override;
    // Drops every connection without disconnect events; each one still hands what it has
    // pending to its terminal (within PrazoDespedidaMs) before it closes.
    void Fecha() override;
    bool Ativo() const override { return servidor_.isListening(); }
    int QuantidadeConexoes() const override { return static_cast<int>(conexoes_.size()); }
    TConexao* Conexao(int indice) const override;

    int Porta() const { return porta_; }
    // Connections closed by Fecha that are still handing over their last bytes.
    int Despedidas() const { return despedidas_; }

signals:
    // Every connection dropped by Fecha has finished closing.
    void DespedidasConcluidas();

private:
    friend class TConexaoQt;

    void Aceita();
    void Recebido(TConexaoQt& conexao, std::string_view bytes);
    void AgendaDesconexao(TConexaoQt& conexao);
    void TrataDesconexao(TConexaoQt* conexao);
    void Despede(TConexaoQt* conexao);

    TEventosRede eventos_;
    QTcpServer servidor_;
    int porta_ = 0;
    std::vector<TConexaoQt*> conexoes_;  // open connections, in order of acceptance
    int despedidas_ = 0;
};

}  // namespace pdv::plataforma
