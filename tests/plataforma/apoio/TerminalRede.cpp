// Terminals on real loopback sockets for the platform tests.
#include "apoio/TerminalRede.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTest>
#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <random>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <stdexcept>
#include <sys/socket.h>
#include <unistd.h>

namespace pdv::teste {

namespace {

sockaddr_in Endereco(const std::string& ip, int porta)
{
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<std::uint16_t>(porta));
    // inet_pton returns 1 only for a valid dotted IPv4 text. Both 0 and -1 become an exception
    // that names the address.
    if (::inet_pton(AF_INET, ip.c_str(), &a.sin_addr) != 1) throw std::runtime_error("bad address " + ip);
    return a;
}

// errno is read when the message is built, so this must be called straight after the failing
// system call.
[[noreturn]] void Falha(const std::string& onde) { throw std::runtime_error(onde + ": " + std::strerror(errno)); }

}  // namespace

// qWaitFor keeps handling Qt events between checks, so the server's sockets and timers in this
// process run while the test waits.
bool Espera(const std::function<bool()>& condicao, int ms) { return QTest::qWaitFor(condicao, ms); }

int PortaLivre()
{
    // Below the kernel's ephemeral range, which every port-0 bind and outgoing connection on
    // this machine draws from: other programs' tests cannot be handed the port we pick.
    static std::mt19937 sorteio{std::random_device{}()};
    std::uniform_int_distribution<int> faixa(20000, 32000);
    for (;;) {
        const int porta = faixa(sorteio);
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a = Endereco("0.0.0.0", porta);
        const bool livre = ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
        ::close(fd);
        if (livre) return porta;
    }
}

TTerminalRede::TTerminalRede(const std::string& origem, int porta, int bufferRecepcao)
{
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd_ < 0) Falha("socket");
    // Set before connect, so the window advertised in the handshake already reflects the smaller
    // buffer.
    if (bufferRecepcao > 0) ::setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &bufferRecepcao, sizeof bufferRecepcao);
    const int um = 1;
    ::setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &um, sizeof um);
    // Port 0 lets the kernel choose the source port; only the source address is fixed, which is
    // what the server keys its records on.
    sockaddr_in local = Endereco(origem, 0);
    if (::bind(fd_, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0) Falha("bind " + origem);
    sockaddr_in servidor = Endereco("127.0.0.1", porta);
    // Loopback connects at once; the server's accept comes later, from its event loop.
    if (::connect(fd_, reinterpret_cast<sockaddr*>(&servidor), sizeof servidor) != 0) Falha("connect");
    ::fcntl(fd_, F_SETFL, ::fcntl(fd_, F_GETFL) | O_NONBLOCK);

    dispositivos_.AoTela = [this](std::string_view bytes) { tela_.Escreve(bytes); };
    dispositivos_.AoBloco = [this](vt::Porta p, const std::string& dados) {
        blocos_.push_back({p, dados});
        // A block on serial 0 that holds ENQ (0x05) is a scale poll, as SolicitaPeso sends it. The
        // answer comes back as keys over the socket: the weight framed by STX (0x02) and ETX
        // (0x03).
        if (p == vt::Porta::Serial0 && dados.find('\x05') != std::string::npos) {
            ++Consultas;
            if (!Peso.empty()) Digita("\x02" + Peso + "\x03");
        }
    };
}

TTerminalRede::~TTerminalRede()
{
    if (fd_ >= 0) ::close(fd_);
}

void TTerminalRede::Digita(std::string_view teclas)
{
    std::size_t enviados = 0;
    while (enviados < teclas.size()) {
        const ssize_t n = ::send(fd_, teclas.data() + enviados, teclas.size() - enviados, MSG_NOSIGNAL);
        // The socket is non-blocking, so a full send buffer gives EAGAIN; the loop then retries at
        // once. A partial send only advances enviados.
        if (n < 0 && errno == EAGAIN) continue;
        if (n < 0) Falha("send");
        enviados += static_cast<std::size_t>(n);
    }
}

bool TTerminalRede::Le()
{
    if (fd_ < 0 || fim_) return false;
    bool veio = false;
    char buffer[65536];
    for (;;) {
        // The loop drains everything already queued, not just one chunk.
        const ssize_t n = ::recv(fd_, buffer, sizeof buffer, 0);
        if (n > 0) {
            recebido_.append(buffer, static_cast<std::size_t>(n));
            dispositivos_.Recebe(std::string_view(buffer, static_cast<std::size_t>(n)));
            veio = true;
        } else if (n == 0 || (errno != EAGAIN && errno != EINTR)) {
            // fim_ stays set, so every later Le returns false without touching the socket.
            fim_ = true;
            return veio;
        } else if (errno == EAGAIN) {
            return veio;
        }
    }
}

bool TTerminalRede::EsperaLinha(int linha, const std::string& texto, int ms)
{
    // Each poll drains the socket first, so the row compared is current. The comparison needs the
    // whole trimmed row to be equal, not just a prefix.
    return Espera([&] {
        Le();
        return tela_.Linha(linha) == texto;
    }, ms);
}

bool TTerminalRede::EsperaFim(int ms)
{
    return Espera([&] {
        Le();
        return fim_;
    }, ms);
}

void TTerminalRede::Reseta()
{
    // l_onoff 1 with l_linger 0 makes close drop unsent data and send RST instead of FIN.
    const linger imediato{1, 0};
    ::setsockopt(fd_, SOL_SOCKET, SO_LINGER, &imediato, sizeof imediato);
    ::close(fd_);
    // -1 makes Le and the destructor leave the descriptor alone.
    fd_ = -1;
}

void TTerminalRede::Fecha()
{
    ::close(fd_);
    fd_ = -1;
}

std::vector<std::string> TTerminalRede::Impressos(vt::Porta porta) const
{
    std::vector<std::string> linhas;
    // Keeps arrival order, with one entry per block.
    for (const Bloco& b : blocos_)
        if (b.porta == porta) linhas.push_back(b.dados);
    return linhas;
}

}  // namespace pdv::teste
