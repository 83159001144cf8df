// The listening server on Qt.
#include "plataforma/ServidorQt.h"

#include <QPointer>
#include <QTimer>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "console/Erro.h"
#include "plataforma/ConexaoQt.h"

namespace pdv::plataforma {

namespace {

TErro ErroDeSocket(int numero, const char* chamada)
{
    return TErro("Windows socket error: " + std::string(std::strerror(numero)) + " (" + std::to_string(numero) +
                 "), on API '" + chamada + "'");
}

// The listening socket is made here rather than by QTcpServer::listen, which hides the
// system's error number and the call that failed: the console shows both.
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

}  // namespace

TServidorQt::TServidorQt(TEventosRede eventos, QObject* pai) : QObject(pai), eventos_(std::move(eventos))
{
    connect(&servidor_, &QTcpServer::newConnection, this, &TServidorQt::Aceita);
}

TServidorQt::~TServidorQt()
{
    // No event reaches the core from here on: the console has already let its terminals go.
    for (TConexaoQt* conexao : conexoes_) {
        conexao->situacao_ = TConexaoQt::Situacao::Encerrada;
        delete conexao;
    }
    conexoes_.clear();
}

void TServidorQt::Abre()
{
    if (porta_ < 1 || porta_ > 65535)
        throw TErro("'" + std::to_string(porta_) + "' is not a valid port number: use a number from 1 to 65535");
    if (servidor_.isListening()) servidor_.close();
    const int fd = AbreSocketDeEscuta(porta_);
    if (!servidor_.setSocketDescriptor(fd)) {
        ::close(fd);
        throw TErro("Windows socket error: " + servidor_.errorString().toStdString() + " (0), on API 'listen'");
    }
}

void TServidorQt::Fecha()
{
    std::vector<TConexaoQt*> fechadas;
    fechadas.swap(conexoes_);
    for (TConexaoQt* conexao : fechadas) {
        conexao->situacao_ = TConexaoQt::Situacao::Encerrada;
        conexao->Solta();
        Despede(conexao);
    }
    servidor_.close();
}

TConexao* TServidorQt::Conexao(int indice) const
{
    if (indice < 0 || indice >= QuantidadeConexoes()) return nullptr;
    return conexoes_[static_cast<std::size_t>(indice)];
}

void TServidorQt::Aceita()
{
    while (QTcpSocket* socket = servidor_.nextPendingConnection()) {
        auto* conexao = new TConexaoQt(socket, *this);
        conexao->setParent(this);
        conexoes_.push_back(conexao);
        // A peer that left before it was served still gets its connect, then its disconnect.
        if (socket->state() != QAbstractSocket::ConnectedState) conexao->Condena();
        if (eventos_.AoConectar) eventos_.AoConectar(*conexao);
    }
}

void TServidorQt::Recebido(TConexaoQt& conexao, std::string_view bytes)
{
    if (eventos_.AoLer) eventos_.AoLer(conexao, bytes);
}

void TServidorQt::AgendaDesconexao(TConexaoQt& conexao)
{
    // Never inside the send or the handler that found the connection gone: the core is in the
    // middle of a step for it. The queued call runs once that handler has returned.
    QMetaObject::invokeMethod(
        this, [this, alvo = QPointer<TConexaoQt>(&conexao)] { TrataDesconexao(alvo.data()); },
        Qt::QueuedConnection);
}

void TServidorQt::TrataDesconexao(TConexaoQt* conexao)
{
    if (!conexao || conexao->situacao_ == TConexaoQt::Situacao::Encerrada) return;
    conexao->situacao_ = TConexaoQt::Situacao::Encerrada;
    conexao->Solta();
    // The core expects the connection still counted, with its address, during the handler.
    if (eventos_.AoDesconectar) eventos_.AoDesconectar(*conexao);
    std::erase(conexoes_, conexao);
    conexao->Socket().abort();
    conexao->deleteLater();
}

void TServidorQt::Despede(TConexaoQt* conexao)
{
    QTcpSocket& socket = conexao->Socket();
    // Keys nobody will read are dropped first: closing over unread input resets the
    // connection, and a reset can destroy the goodbye still on its way.
    socket.readAll();
    if (socket.state() == QAbstractSocket::ConnectedState) socket.disconnectFromHost();
    if (socket.state() == QAbstractSocket::UnconnectedState) {
        conexao->deleteLater();
        return;
    }
    // Still writing: it closes itself once the last byte has gone, or at the deadline.
    ++despedidas_;
    connect(conexao, &QObject::destroyed, this, [this] {
        if (--despedidas_ == 0) emit DespedidasConcluidas();
    });
    connect(&socket, &QAbstractSocket::disconnected, conexao, &QObject::deleteLater);
    connect(&socket, &QAbstractSocket::errorOccurred, conexao, &QObject::deleteLater);
    QTimer::singleShot(PrazoDespedidaMs, conexao, [conexao] {
        conexao->Socket().abort();
        conexao->deleteLater();
    });
}

}  // namespace pdv::plataforma
