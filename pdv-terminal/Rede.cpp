// Network and receipt file of pdv-terminal.
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "Programa.h"

namespace pdv::vt {

// Resolves host and, when origem is given, origem as a numeric passive address. It keeps only the
// host's addresses of origem's family, puts the IPv4 ones first and tries each in turn. On success
// erro may still hold an earlier candidate's message, so only the return value tells success.
int Conecta(const std::string& host, const std::string& porta, const std::string& origem, std::string& erro)
{
    addrinfo dica{};
    dica.ai_family = AF_UNSPEC;
    dica.ai_socktype = SOCK_STREAM;
    addrinfo* lista = nullptr;
    if (const int r = getaddrinfo(host.c_str(), porta.c_str(), &dica, &lista); r != 0) {
        erro = host + ": " + gai_strerror(r);
        return -1;
    }
    addrinfo* local = nullptr;
    if (!origem.empty()) {
        addrinfo dicaLocal{};
        dicaLocal.ai_family = AF_UNSPEC;
        dicaLocal.ai_socktype = SOCK_STREAM;
        dicaLocal.ai_flags = AI_NUMERICHOST | AI_PASSIVE;
        if (const int r = getaddrinfo(origem.c_str(), nullptr, &dicaLocal, &local); r != 0) {
            freeaddrinfo(lista);
            erro = "origem " + origem + ": " + gai_strerror(r);
            return -1;
        }
    }
    std::vector<addrinfo*> candidatos;
    for (auto* a = lista; a; a = a->ai_next)
        if (!local || a->ai_family == local->ai_family) candidatos.push_back(a);
    std::stable_partition(candidatos.begin(), candidatos.end(), [](addrinfo* a) { return a->ai_family == AF_INET; });

    int s = -1;
    // Stays as the message when no candidate is left, e.g. an IPv6 origem with a host that
    // resolves only to IPv4.
    erro = host + ": nenhum endereco" + (local ? " da familia da origem" : "");
    for (auto* a : candidatos) {
        s = socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC, a->ai_protocol);
        if (s < 0) {
            erro = std::string("socket: ") + std::strerror(errno);
            continue;
        }
        // The bind comes before connect so the connection leaves from origem; a failed bind moves
        // on to the next candidate.
        if (local && bind(s, local->ai_addr, local->ai_addrlen) != 0) {
            erro = "origem " + origem + ": " + std::strerror(errno);
            close(s);
            s = -1;
            continue;
        }
        if (connect(s, a->ai_addr, a->ai_addrlen) == 0) break;
        erro = host + " " + porta + ": " + std::strerror(errno);
        close(s);
        s = -1;
    }
    freeaddrinfo(lista);
    if (local) freeaddrinfo(local);
    return s;
}

// MSG_NOSIGNAL turns a closed peer into an EPIPE error, and so a false return, instead of a
// SIGPIPE signal; a partial send drops the bytes already sent and loops for the rest.
bool EnviaTudo(int socket, std::string_view bytes)
{
    while (!bytes.empty()) {
        const ssize_t n = send(socket, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (n < 0) {
            if (errno == EINTR) continue;
            if (errno == EAGAIN || errno == EWOULDBLOCK) {
                pollfd p{socket, POLLOUT, 0};
                poll(&p, 1, -1);
                continue;
            }
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

bool TCupom::Abre(const std::optional<std::string>& destino, std::string& erro)
{
    // With no destination the file stays closed and saidaPadrao_ stays false, so Linha discards
    // every line.
    if (!destino) return true;
    if (*destino == "-") {
        saidaPadrao_ = true;
        return true;
    }
    // Append mode keeps receipts from earlier runs in the same file.
    arquivo_.open(*destino, std::ios::binary | std::ios::app);
    if (!arquivo_) {
        erro = "nao foi possivel abrir " + *destino + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

void TCupom::Linha(const std::string& linha)
{
    if (saidaPadrao_) linhas_.push_back(linha);
    else if (arquivo_.is_open()) {
        arquivo_ << linha << '\n';
        arquivo_.flush();  // a receipt line is on paper as soon as it is printed
    }
}

// Writes nothing when the lines went to a file, since only the standard-output case keeps them.
void TCupom::Final(std::FILE* saida) const
{
    for (const auto& l : linhas_) {
        std::fwrite(l.data(), 1, l.size(), saida);
        std::fputc('\n', saida);
    }
}

}  // namespace pdv::vt
