// One terminal's TCP connection on Qt.
#include "plataforma/ConexaoQt.h"

#include <QHostAddress>

#include "plataforma/ServidorQt.h"

namespace pdv::plataforma {

std::string EnderecoIPv4(const QHostAddress& endereco)
{
    bool ipv4 = false;
    const quint32 valor = endereco.toIPv4Address(&ipv4);
    if (ipv4) return QHostAddress(valor).toString().toStdString();
    return endereco.toString().toStdString();
}

TConexaoQt::TConexaoQt(QTcpSocket* socket, TServidorQt& servidor)
    : socket_(socket), servidor_(servidor), endereco_(EnderecoIPv4(socket->peerAddress()))
{
    socket_->setParent(this);
    // Keys are echoed one by one: do not hold a small echo back waiting for an acknowledgement.
    socket_->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    connect(socket_, &QTcpSocket::readyRead, this, &TConexaoQt::Recebe);
    // An orderly close and a reset both end here; Condena runs the handling once.
    connect(socket_, &QTcpSocket::disconnected, this, &TConexaoQt::Condena);
    connect(socket_, &QTcpSocket::errorOccurred, this, &TConexaoQt::Condena);
}

TConexaoQt::~TConexaoQt() { Solta(); }

void TConexaoQt::Envia(std::string_view bytes)
{
    // A connection on its way out takes nothing, and neither does a closed socket.
    if (situacao_ != Situacao::Aberta || bytes.empty()) return;
    if (socket_->state() != QAbstractSocket::ConnectedState) return;
    socket_->write(bytes.data(), static_cast<qint64>(bytes.size()));
    if (socket_->bytesToWrite() > LimiteSaidaPendente) Condena();
}

void TConexaoQt::Recebe()
{
    if (situacao_ != Situacao::Aberta) return;
    const QByteArray recebido = socket_->readAll();
    servidor_.Recebido(*this, std::string_view(recebido.constData(), static_cast<std::size_t>(recebido.size())));
}

void TConexaoQt::Condena()
{
    if (situacao_ != Situacao::Aberta) return;
    situacao_ = Situacao::Condenada;
    servidor_.AgendaDesconexao(*this);
}

void TConexaoQt::Solta() { socket_->disconnect(this); }

}  // namespace pdv::plataforma
