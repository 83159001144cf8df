// The floor: the least any server can do per key on this machine. A single-threaded epoll
// server that answers every received byte with one byte. The load tool runs the same pattern
// against it and against pdv-vt100, so the ratio between the two is what the figures mean.
//
//   pdv-piso [--porta] PORTA
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unordered_map>

namespace {

volatile std::sig_atomic_t parar = 0;

void NaoBloqueia(int fd) { fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK); }

}  // namespace

int main(int argc, char** argv)
{
    const bool comNome = argc == 3 && std::strcmp(argv[1], "--porta") == 0;
    if (argc != 2 && !comNome) {
        std::fprintf(stderr, "usage: %s [--porta] PORTA\n", argv[0]);
        return 2;
    }
    const char* porta = argv[argc - 1];
    std::signal(SIGINT, [](int) { parar = 1; });
    std::signal(SIGTERM, [](int) { parar = 1; });
    std::signal(SIGPIPE, SIG_IGN);

    const int escuta = socket(AF_INET, SOCK_STREAM, 0);
    int um = 1;
    setsockopt(escuta, SOL_SOCKET, SO_REUSEADDR, &um, sizeof um);
    sockaddr_in endereco{};
    endereco.sin_family = AF_INET;
    endereco.sin_addr.s_addr = htonl(INADDR_ANY);
    endereco.sin_port = htons(static_cast<std::uint16_t>(std::atoi(porta)));
    if (bind(escuta, reinterpret_cast<sockaddr*>(&endereco), sizeof endereco) != 0 || listen(escuta, 4096) != 0) {
        std::perror("pdv-piso: bind/listen");
        return 1;
    }
    NaoBloqueia(escuta);

    const int ep = epoll_create1(0);
    epoll_event ev{};
    ev.events = EPOLLIN;
    ev.data.fd = escuta;
    epoll_ctl(ep, EPOLL_CTL_ADD, escuta, &ev);

    epoll_event eventos[1024];
    char buffer[65536];
    std::string resposta;
    while (!parar) {
        const int n = epoll_wait(ep, eventos, 1024, 200);
        for (int i = 0; i < n; ++i) {
            const int fd = eventos[i].data.fd;
            if (fd == escuta) {
                for (;;) {
                    const int cliente = accept4(escuta, nullptr, nullptr, SOCK_NONBLOCK);
                    if (cliente < 0) break;
                    setsockopt(cliente, IPPROTO_TCP, TCP_NODELAY, &um, sizeof um);
                    epoll_event novo{};
                    novo.events = EPOLLIN;
                    novo.data.fd = cliente;
                    epoll_ctl(ep, EPOLL_CTL_ADD, cliente, &novo);
                }
                continue;
            }
            const ssize_t lidos = read(fd, buffer, sizeof buffer);
            if (lidos <= 0) {
                if (lidos < 0 && errno == EAGAIN) continue;
                close(fd);
                continue;
            }
            // One byte out per byte in; a load client that never stops reading takes it all.
            resposta.assign(static_cast<std::size_t>(lidos), '.');
            if (write(fd, resposta.data(), resposta.size()) < 0 && errno != EAGAIN) close(fd);
        }
    }
    close(ep);
    close(escuta);
    return 0;
}
