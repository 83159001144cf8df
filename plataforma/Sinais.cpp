// SIGINT and SIGTERM as an event of the loop.
#include "plataforma/Sinais.h"

#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace pdv::plataforma {

namespace {

// Kept at file scope because the handler, a plain function, can reach nothing else; both ends stay
// -1 if socketpair fails.
int par[2] = {-1, -1};  // [0] read by the loop, [1] written by the handler

void AoSinal(int sinal)
{
    const unsigned char byte = static_cast<unsigned char>(sinal);
    // The write end is non-blocking, so a full pair drops the byte rather than stall the handler.
    [[maybe_unused]] const ssize_t escritos = ::write(par[1], &byte, 1);
}

}  // namespace

TSinaisDeSaida::TSinaisDeSaida(QObject* pai) : QObject(pai)
{
    // Without the pair no handler is installed, and SIGINT and SIGTERM keep their default action.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, par) != 0) return;
    ::fcntl(par[1], F_SETFL, O_NONBLOCK);
    aviso_ = new QSocketNotifier(par[0], QSocketNotifier::Read, this);
    connect(aviso_, &QSocketNotifier::activated, this, &TSinaisDeSaida::Le);
    struct sigaction acao {};
    acao.sa_handler = AoSinal;
    sigemptyset(&acao.sa_mask);
    acao.sa_flags = SA_RESTART;
    ::sigaction(SIGINT, &acao, nullptr);
    ::sigaction(SIGTERM, &acao, nullptr);
}

TSinaisDeSaida::~TSinaisDeSaida()
{
    // Default actions return before the pair closes, so no handler writes to a closed descriptor.
    std::signal(SIGINT, SIG_DFL);
    std::signal(SIGTERM, SIG_DFL);
    delete aviso_;
    for (int& fd : par) {
        if (fd >= 0) ::close(fd);
        fd = -1;
    }
}

void TSinaisDeSaida::Le()
{
    unsigned char byte = 0;
    // One byte per activation; bytes still unread keep the notifier firing, one Pedido each.
    if (::read(par[0], &byte, 1) == 1) emit Pedido(byte);
}

}  // namespace pdv::plataforma
