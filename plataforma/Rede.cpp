// The listening server and its connections on one epoll set.
#include "plataforma/Rede.h"

#include <QTimer>
#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/epoll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include "console/Erro.h"

namespace pdv::plataforma {

namespace {

constexpr std::size_t LimiteSemEscrever = 64 * 1024;  // output held for the turn's end, at most
constexpr int EventosPorVez = 512;                      // then Qt's other events get their turn
constexpr int PausaSemDescritoresMs = 100;
// The kernel's share of a connection's unsent output. Left to itself it grows a send buffer to
// megabytes for a terminal that stops reading, where our own limit could not see it.
constexpr int BufferDeEnvioDoSistema = 64 * 1024;

TErro ErroDeSocket(int numero, const char* chamada)
{
    return TErro("Windows socket error: " + std::string(std::strerror(numero)) + " (" + std::to_string(numero) +
                 "), on API '" + chamada + "'");
}

// The listening socket is made by hand so that a failure carries the system's error number and
// the call that failed: the console shows both.
int AbreSocketDeEscuta(int porta)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) throw ErroDeSocket(errno, "socket");
    auto falha = [fd](const char* chamada) {
        const int numero = errno;
        ::close(fd);
        return ErroDeSocket(numero, chamada);
    };
    // A restart must not wait for the previous run's connections to leave TIME_WAIT.
    const int um = 1;
    if (::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &um, sizeof um) < 0) throw falha("setsockopt");
    sockaddr_in endereco{};
    endereco.sin_family = AF_INET;
    endereco.sin_port = htons(static_cast<std::uint16_t>(porta));
    endereco.sin_addr.s_addr = htonl(INADDR_ANY);
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&endereco), sizeof endereco) < 0) throw falha("bind");
    if (::listen(fd, SOMAXCONN) < 0) throw falha("listen");
    return fd;
}

// A shop with thousands of tills needs a descriptor for each; the soft limit is often 1024.
void AmpliaLimiteDeDescritores()
{
    rlimit limite{};
    if (::getrlimit(RLIMIT_NOFILE, &limite) == 0 && limite.rlim_cur < limite.rlim_max) {
        limite.rlim_cur = limite.rlim_max;
        ::setrlimit(RLIMIT_NOFILE, &limite);
    }
}

// Keys of a connection on its way out: nobody will read them.
void DescartaEntrada(int fd)
{
    char descarte[4096];
    while (::recv(fd, descarte, sizeof descarte, 0) > 0) {
    }
}

}  // namespace

std::string EnderecoIPv4(const sockaddr* endereco)
{
    char texto[INET6_ADDRSTRLEN] = "";
    if (endereco->sa_family == AF_INET) {
        ::inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(endereco)->sin_addr, texto, sizeof texto);
    } else if (endereco->sa_family == AF_INET6) {
        const in6_addr& a = reinterpret_cast<const sockaddr_in6*>(endereco)->sin6_addr;
        if (IN6_IS_ADDR_V4MAPPED(&a)) ::inet_ntop(AF_INET, &a.s6_addr[12], texto, sizeof texto);
        else ::inet_ntop(AF_INET6, &a, texto, sizeof texto);
    }
    return texto;
}

// --- One connection ---------------------------------------------------------------------------

TConexaoRede::TConexaoRede(int fd, std::string endereco, TServidorRede& servidor)
    : fd_(fd), endereco_(std::move(endereco)), servidor_(servidor)
{
}

TConexaoRede::~TConexaoRede()
{
    if (naFila_) std::erase(servidor_.aDescarregar_, this);
    std::erase(servidor_.condenadas_, this);
    ::epoll_ctl(servidor_.ep_, EPOLL_CTL_DEL, fd_, nullptr);
    ::close(fd_);
}

void TConexaoRede::Envia(std::string_view bytes)
{
    // A connection on its way out takes nothing.
    if (situacao_ != Situacao::Aberta || despedindo_ || bytes.empty()) return;
    saida_.append(bytes);
    // A handler that sends a lot does not wait for the turn's end to hand it over.
    if (SaidaPendente() > LimiteSemEscrever && !esperaEscrita_ && !Descarrega()) {
        servidor_.Condena(*this);
        return;
    }
    if (SaidaPendente() > LimiteSaidaPendente) {
        servidor_.Condena(*this);
        return;
    }
    if (!naFila_ && !esperaEscrita_) servidor_.AgendaDescarga(*this);
}

bool TConexaoRede::Descarrega()
{
    while (enviados_ < saida_.size()) {
        const ssize_t n = ::send(fd_, saida_.data() + enviados_, saida_.size() - enviados_, MSG_NOSIGNAL);
        if (n > 0) {
            enviados_ += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            // The kernel is full: the rest goes when the socket can take it, in order.
            if (enviados_ > saida_.size() / 2) {
                saida_.erase(0, enviados_);
                enviados_ = 0;
            }
            QuerEscrever(true);
            return true;
        }
        return false;
    }
    saida_.clear();
    enviados_ = 0;
    if (saida_.capacity() > LimiteSemEscrever) saida_.shrink_to_fit();
    QuerEscrever(false);
    return true;
}

void TConexaoRede::QuerEscrever(bool quer)
{
    if (esperaEscrita_ == quer) return;
    esperaEscrita_ = quer;
    servidor_.Observa(fd_, EPOLLIN | EPOLLRDHUP | (quer ? EPOLLOUT : 0u), this, false);
}

// --- The server -------------------------------------------------------------------------------

TServidorRede::TServidorRede(TEventosRede eventos, QObject* pai) : QObject(pai), eventos_(std::move(eventos))
{
    ep_ = ::epoll_create1(EPOLL_CLOEXEC);
    if (ep_ < 0) throw ErroDeSocket(errno, "epoll_create1");
    notificador_ = std::make_unique<QSocketNotifier>(ep_, QSocketNotifier::Read);
    connect(notificador_.get(), &QSocketNotifier::activated, this, &TServidorRede::Prontos);
}

TServidorRede::~TServidorRede()
{
    // No event reaches the core from here on: the console has already let its terminals go.
    for (auto& c : conexoes_) c->situacao_ = TConexaoRede::Situacao::Encerrada;
    conexoes_.clear();
    despedidas_.clear();
    if (escuta_ >= 0) ::close(escuta_);
    notificador_.reset();
    ::close(ep_);
}

void TServidorRede::Observa(int fd, std::uint32_t eventos, void* dono, bool novo)
{
    epoll_event ev{};
    ev.events = eventos;
    ev.data.ptr = dono;
    ::epoll_ctl(ep_, novo ? EPOLL_CTL_ADD : EPOLL_CTL_MOD, fd, &ev);
}

void TServidorRede::Abre()
{
    if (escuta_ >= 0) {
        ::close(escuta_);
        escuta_ = -1;
    }
    AmpliaLimiteDeDescritores();
    escuta_ = AbreSocketDeEscuta(porta_);
    Observa(escuta_, EPOLLIN, this, true);
}

void TServidorRede::Fecha()
{
    if (escuta_ >= 0) {
        ::close(escuta_);  // closing also takes it out of the epoll set
        escuta_ = -1;
    }
    auto fechadas = std::move(conexoes_);
    conexoes_.clear();
    for (auto& c : fechadas) {
        c->situacao_ = TConexaoRede::Situacao::Encerrada;
        Despede(std::move(c));
    }
}

TConexao* TServidorRede::Conexao(int indice) const
{
    if (indice < 0 || indice >= QuantidadeConexoes()) return nullptr;
    return conexoes_[static_cast<std::size_t>(indice)].get();
}

void TServidorRede::Prontos()
{
    epoll_event eventos[EventosPorVez];
    const int n = ::epoll_wait(ep_, eventos, EventosPorVez, 0);
    dentroDosProntos_ = true;
    for (int i = 0; i < n; ++i) {
        const std::uint32_t e = eventos[i].events;
        if (eventos[i].data.ptr == this) {
            Aceita();
            continue;
        }
        auto* c = static_cast<TConexaoRede*>(eventos[i].data.ptr);
        if (c->situacao_ == TConexaoRede::Situacao::Condenada) continue;  // its handling is queued
        if (c->despedindo_) {
            DescartaEntrada(c->fd_);
            if ((e & (EPOLLHUP | EPOLLERR)) || !c->Descarrega() || c->SaidaPendente() == 0) EncerraDespedida(c);
            continue;
        }
        if (e & (EPOLLIN | EPOLLRDHUP | EPOLLHUP | EPOLLERR)) Le(*c);
        if ((e & EPOLLOUT) && c->situacao_ == TConexaoRede::Situacao::Aberta && !c->Descarrega()) Condena(*c);
    }
    // Everything this turn's handlers sent goes out now, one write per connection.
    DescarregaTodas();
    dentroDosProntos_ = false;
}

void TServidorRede::Aceita()
{
    for (;;) {
        sockaddr_storage endereco{};
        socklen_t tamanho = sizeof endereco;
        const int fd = ::accept4(escuta_, reinterpret_cast<sockaddr*>(&endereco), &tamanho, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) {
            if (errno == EINTR || errno == ECONNABORTED) continue;
            if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM) {
                // Out of descriptors: the waiting peer stays in the backlog. Listening pauses
                // briefly, or the ready listening socket would spin the loop.
                Observa(escuta_, 0, this, false);
                QTimer::singleShot(PausaSemDescritoresMs, this, [this] {
                    if (escuta_ >= 0) Observa(escuta_, EPOLLIN, this, false);
                });
            }
            return;
        }
        // Keys are echoed one by one: do not hold a small echo back for an acknowledgement.
        const int um = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &um, sizeof um);
        ::setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &BufferDeEnvioDoSistema, sizeof BufferDeEnvioDoSistema);
        conexoes_.push_back(std::make_unique<TConexaoRede>(fd, EnderecoIPv4(reinterpret_cast<sockaddr*>(&endereco)), *this));
        TConexaoRede& c = *conexoes_.back();
        Observa(fd, EPOLLIN | EPOLLRDHUP, &c, true);
        if (eventos_.AoConectar) eventos_.AoConectar(c);
    }
}

void TServidorRede::Le(TConexaoRede& c)
{
    // Every byte there is now, as one text: a packet of keys is one read.
    std::string recebido;
    char buffer[16384];
    bool fim = false;
    for (;;) {
        const ssize_t n = ::recv(c.fd_, buffer, sizeof buffer, 0);
        if (n > 0) {
            recebido.append(buffer, static_cast<std::size_t>(n));
            if (static_cast<std::size_t>(n) < sizeof buffer) break;  // drained; the next event says if more came
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
        fim = true;  // an orderly close (0) or a reset: one disconnect either way
        break;
    }
    if (!recebido.empty() && c.situacao_ == TConexaoRede::Situacao::Aberta && eventos_.AoLer) eventos_.AoLer(c, recebido);
    if (fim) Condena(c);
}

void TServidorRede::Condena(TConexaoRede& c)
{
    if (c.situacao_ != TConexaoRede::Situacao::Aberta) return;
    c.situacao_ = TConexaoRede::Situacao::Condenada;
    c.saida_.clear();
    c.enviados_ = 0;
    // Nothing more is read from it until its handling runs.
    Observa(c.fd_, 0, &c, false);
    condenadas_.push_back(&c);
    // Never inside the send or the handler that found the connection gone: the core is in the
    // middle of a step for it. The queued call runs once that handler has returned.
    if (!condenadasAgendadas_) {
        condenadasAgendadas_ = true;
        QMetaObject::invokeMethod(this, &TServidorRede::TrataCondenadas, Qt::QueuedConnection);
    }
}

void TServidorRede::TrataCondenadas()
{
    condenadasAgendadas_ = false;
    auto lista = std::move(condenadas_);
    condenadas_.clear();
    for (TConexaoRede* c : lista) {
        if (c->situacao_ != TConexaoRede::Situacao::Condenada) continue;
        c->situacao_ = TConexaoRede::Situacao::Encerrada;
        // The core expects the connection still counted, with its address, during the handler.
        if (eventos_.AoDesconectar) eventos_.AoDesconectar(*c);
        auto it = std::find_if(conexoes_.begin(), conexoes_.end(), [c](const auto& p) { return p.get() == c; });
        if (it != conexoes_.end()) conexoes_.erase(it);
    }
    // The handlers may have sent to other terminals.
    DescarregaTodas();
}

void TServidorRede::AgendaDescarga(TConexaoRede& c)
{
    c.naFila_ = true;
    aDescarregar_.push_back(&c);
    // Inside an epoll turn the turn's end flushes; sends from the tick or the window get a
    // flush of their own right after their handler.
    if (!dentroDosProntos_ && !descargaAgendada_) {
        descargaAgendada_ = true;
        QMetaObject::invokeMethod(
            this,
            [this] {
                descargaAgendada_ = false;
                DescarregaTodas();
            },
            Qt::QueuedConnection);
    }
}

void TServidorRede::DescarregaTodas()
{
    auto lista = std::move(aDescarregar_);
    aDescarregar_.clear();
    for (TConexaoRede* c : lista) {
        c->naFila_ = false;
        if (c->situacao_ == TConexaoRede::Situacao::Aberta && !c->despedindo_ && !c->Descarrega()) Condena(*c);
    }
}

void TServidorRede::Despede(std::unique_ptr<TConexaoRede> c)
{
    c->despedindo_ = true;
    if (c->naFila_) {
        std::erase(aDescarregar_, c.get());
        c->naFila_ = false;
    }
    // Keys nobody will read are dropped first: closing over unread input resets the
    // connection, and a reset can destroy the goodbye still on its way.
    DescartaEntrada(c->fd_);
    if (!c->Descarrega() || c->SaidaPendente() == 0) {
        ::shutdown(c->fd_, SHUT_WR);
        return;  // closed here, when c goes
    }
    // Still writing: it closes once the last byte has gone, or at the deadline.
    Observa(c->fd_, EPOLLIN | EPOLLRDHUP | EPOLLOUT, c.get(), false);
    const std::uint64_t despedida = c->despedida_ = ++despedidas_feitas_;
    despedidas_.push_back(std::move(c));
    QTimer::singleShot(PrazoDespedidaMs, this, [this, despedida] { PrazoDaDespedida(despedida); });
}

void TServidorRede::PrazoDaDespedida(std::uint64_t despedida)
{
    // The deadline may come for a connection that already went: it is looked up, not kept.
    auto it = std::find_if(despedidas_.begin(), despedidas_.end(),
                           [despedida](const auto& p) { return p->despedida_ == despedida; });
    if (it != despedidas_.end()) EncerraDespedida(it->get());
}

void TServidorRede::EncerraDespedida(TConexaoRede* c)
{
    auto it = std::find_if(despedidas_.begin(), despedidas_.end(), [c](const auto& p) { return p.get() == c; });
    if (it == despedidas_.end()) return;
    ::shutdown(c->fd_, SHUT_WR);
    despedidas_.erase(it);
    if (despedidas_.empty()) emit DespedidasConcluidas();
}

}  // namespace pdv::plataforma
