// pdv-carga: N simulated tills over loopback, each running real sales in a loop, with the
// figures a shop cares about: keys per second, echo latency, sales completed, errors and the
// server's resident memory. Each till connects from its own source address (127.0.0.2,
// 127.0.0.3, ...) because the server keeps one record per peer address.
//
// The same pattern runs against the floor server (--piso), which answers each byte with one
// byte: there every step waits for all its bytes to come back instead of for a screen.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/epoll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <queue>
#include <string>
#include <vector>

#include "TerminalVT.h"

namespace {

using Relogio = std::chrono::steady_clock;
using Instante = Relogio::time_point;

// Settings for one run, filled from the command line by main and copied into Carga; pesoGramas,
// conectandoMax and limiteEspera have no option in main and keep these defaults.
struct Opcoes {
    std::string host = "127.0.0.1";
    int porta = 1001;
    int terminais = 100;
    double taxa = 0;          // keys per second per till; 0 = flat out
    double duracao = 10;      // seconds of measurement
    int pid = 0;              // the server's pid, for its resident memory
    bool piso = false;        // the peer is the floor server
    bool soLogin = false;     // connect, get the login screen, echo one key, stay idle
    std::string origem = "127.0.0.2";
    std::string operador = "0001";
    std::string produtoUnidade = "00001";
    std::string produtoPeso = "00002";
    int pesoGramas = 1234;
    int conectandoMax = 256;  // connects in flight at once
    double amostraRss = 0;    // seconds between memory samples printed; 0 = none
    double limiteEspera = 10;  // seconds a step may wait before it counts as an error
};

// What a step waits for before the next key goes out.
enum class Espera { Eco, Produto, Quantidade, ProdutoAposPeso, Imprimir, Finalizada, Login };

// One scripted send and what must show before the next: iniciaVenda marks a sale's first key,
// which Avanca counts and where it parks a till once the run is ending; concluiVenda marks the key
// whose condition, once met, counts a completed sale.
struct Passo {
    std::string bytes;
    Espera espera;
    bool iniciaVenda = false;
    bool concluiVenda = false;
};

// With the defaults the script is 19 steps: 4 operator digits, 5 unit-product digits, "3", Enter,
// 5 weighed-product digits, Enter, "1" and Enter; on the floor an extra scale-reply step makes 20.
// Avanca wraps past the end back to the first operator digit, so sales repeat.
std::vector<Passo> RoteiroVenda(const Opcoes& o)
{
    std::vector<Passo> passos;
    // Every digit but the last waits only for its echo; the last waits for the screen that digit
    // should bring.
    auto digitos = [&](const std::string& texto, Espera ultima) {
        for (std::size_t i = 0; i < texto.size(); ++i)
            passos.push_back({std::string(1, texto[i]), i + 1 == texto.size() ? ultima : Espera::Eco});
    };
    digitos(o.operador, Espera::Produto);
    // The first operator digit is where each sale begins, both for counting and for stopping
    // cleanly.
    passos.front().iniciaVenda = true;
    digitos(o.produtoUnidade, Espera::Quantidade);
    passos.push_back({"3", Espera::Eco});
    passos.push_back({"\r", Espera::Produto});
    // The floor server never polls a scale, so there the weighed code's last digit waits only for
    // its bytes to come back.
    digitos(o.produtoPeso, o.piso ? Espera::Eco : Espera::ProdutoAposPeso);
    // On the floor the scale answer is sent as a key of its own, so the byte pattern matches what
    // a real till would send when polled.
    if (o.piso) passos.push_back({pdv::vt::RespostaBalanca(o.pesoGramas), Espera::Eco});
    passos.push_back({"\r", Espera::Imprimir});
    passos.push_back({"1", Espera::Finalizada, false, true});
    passos.push_back({"\r", Espera::Login});  // the key after a sale only brings the login back
    return passos;
}

// rfind from position 0 only tests a match at the start, so it checks a prefix without scanning
// the rest of the text.
bool Comeca(const std::string& texto, const char* prefixo) { return texto.rfind(prefixo, 0) == 0; }

// Latency histogram in microseconds: exact to 1 us up to 100 ms, then one overflow bucket.
class Histograma {
public:
    // 100001 buckets: index n counts samples of n microseconds; negatives go to 0 and anything
    // from 100 ms up goes to the last bucket.
    Histograma() : contagem_(100000 + 1, 0) {}
    void Adiciona(std::int64_t us)
    {
        ++contagem_[static_cast<std::size_t>(std::clamp<std::int64_t>(us, 0, 100000))];
        ++total_;
    }
    // Walks buckets until the running count reaches ceil(p% of total); e.g. 1000 samples at p99
    // stops at the bucket holding the 990th, and its index in us divided by 1000 gives
    // milliseconds.
    double Percentil(double p) const
    {
        // No samples: report 0 rather than walk an empty histogram.
        if (total_ == 0) return 0;
        const auto alvo = static_cast<std::uint64_t>(std::ceil(p / 100.0 * static_cast<double>(total_)));
        std::uint64_t acumulado = 0;
        for (std::size_t i = 0; i < contagem_.size(); ++i)
            if ((acumulado += contagem_[i]) >= alvo) return static_cast<double>(i) / 1000.0;
        return 100.0;
    }
    std::uint64_t Total() const { return total_; }

private:
    std::vector<std::uint64_t> contagem_;
    std::uint64_t total_ = 0;
};

// Reads VmRSS from /proc/PID/status; atol after the six characters of "VmRSS:" skips the spaces
// and stops at " kB". Returns -1 when no pid was given or the line is absent.
long RssKb(int pid)
{
    if (pid <= 0) return -1;
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string linha;
    while (std::getline(status, linha))
        if (Comeca(linha, "VmRSS:")) return std::atol(linha.c_str() + 6);
    return -1;
}

// Per-till state. indice is its slot in tills_, its epoll tag, its offset from the first source
// address and its key in the rate agenda.
struct Till {
    int fd = -1;
    int indice = 0;
    // Held by pointer so the terminal's address stays fixed; its AoEnviar callback captures this
    // Till by reference.
    std::unique_ptr<pdv::vt::TTerminalVT> vt;
    bool conectado = false;
    bool pronto = false;          // got its first screen (or, on the floor, is connected)
    bool parado = false;          // finished or failed; sends nothing more
    std::size_t passo = 0;
    bool esperando = false;       // a step was sent and its condition is not met yet
    Espera espera = Espera::Eco;
    // Snapshots taken when a step is sent, so a step can require a new scale poll or four new
    // printed lines since then.
    long consultasAntes = 0;
    long impressasAntes = 0;
    std::uint64_t enviados = 0;   // bytes, for the floor's "all answered"
    std::uint64_t recebidos = 0;
    // Set by each send and cleared by the first bytes received after it; that gap is one latency
    // sample.
    bool latenciaPendente = false;
    Instante enviadoEm{};
    Instante prazo{};             // a step still waiting then is an error
    Instante proximo{};           // rate mode: the next key not before this
    bool ecoLogin = false;        // login-only mode: the one key was echoed
};

// Drives all tills from one epoll loop: Conecta opens them, Le feeds received bytes to each
// terminal model, Avanca sends the next scripted key once CondicaoCumprida holds, and Escreve is
// the terminal's way out to the socket.
class Carga {
public:
    // o_ is declared before passos_, so it is initialised first and the script is built from the
    // moved-in options rather than the moved-from parameter.
    explicit Carga(Opcoes o) : o_(std::move(o)), passos_(RoteiroVenda(o_)) {}
    int Executa();

private:
    void Conecta(Till& t);
    void Le(Till& t);
    void Escreve(Till& t, std::string_view bytes);
    void Avanca(Till& t, Instante agora);
    bool CondicaoCumprida(const Till& t) const;
    void Falha(Till& t, const char* motivo);
    // The window is half-open: keys and latencies are counted from inicioMedida_ up to, not
    // including, fimMedida_.
    bool Medindo(Instante agora) const { return inicioMedida_ && agora >= *inicioMedida_ && agora < fimMedida_; }

    Opcoes o_;
    std::vector<Passo> passos_;
    std::vector<Till> tills_;
    int ep_ = -1;
    Histograma latencias_;
    std::uint64_t teclasMedidas_ = 0;
    long vendasIniciadas_ = 0;
    long vendasConcluidas_ = 0;
    long erros_ = 0;
    int conectando_ = 0;
    int proximoAConectar_ = 0;
    int prontos_ = 0;
    std::optional<Instante> inicioMedida_;
    Instante fimMedida_{};
    bool encerrando_ = false;   // measurement over: finish open sales, start no new one
    // Rate mode: tills whose next key is due at a time, earliest first.
    using Agendado = std::pair<Instante, int>;
    // std::greater turns the priority queue into a min-heap, so top() is the earliest due till.
    std::priority_queue<Agendado, std::vector<Agendado>, std::greater<>> agenda_;
};

// Stopping is one-way and counted once per till; only the first 10 reasons are printed so
// thousands of failing tills do not flood stderr. Closing the descriptor also drops it from the
// epoll set.
void Carga::Falha(Till& t, const char* motivo)
{
    if (t.parado) return;
    if (erros_ < 10) std::fprintf(stderr, "pdv-carga: till %d: %s\n", t.indice, motivo);
    ++erros_;
    t.parado = true;
    if (t.fd >= 0) {
        close(t.fd);
        t.fd = -1;
    }
}

void Carga::Conecta(Till& t)
{
    // Non-blocking so connects and reads never stall the single loop; TCP_NODELAY so single-key
    // sends are not held back by Nagle.
    t.fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
    int um = 1;
    setsockopt(t.fd, IPPROTO_TCP, TCP_NODELAY, &um, sizeof um);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    inet_pton(AF_INET, o_.origem.c_str(), &local.sin_addr);
    local.sin_addr.s_addr = htonl(ntohl(local.sin_addr.s_addr) + static_cast<std::uint32_t>(t.indice));
    if (bind(t.fd, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0) {
        Falha(t, "bind to its source address failed");
        return;
    }
    sockaddr_in remoto{};
    remoto.sin_family = AF_INET;
    remoto.sin_port = htons(static_cast<std::uint16_t>(o_.porta));
    inet_pton(AF_INET, o_.host.c_str(), &remoto.sin_addr);
    // A non-blocking connect normally reports EINPROGRESS; completion shows up later as EPOLLOUT
    // in Executa.
    if (connect(t.fd, reinterpret_cast<sockaddr*>(&remoto), sizeof remoto) != 0 && errno != EINPROGRESS) {
        Falha(t, "connect failed");
        return;
    }
    epoll_event ev{};
    ev.events = EPOLLOUT | EPOLLIN;
    ev.data.u32 = static_cast<std::uint32_t>(t.indice);
    epoll_ctl(ep_, EPOLL_CTL_ADD, t.fd, &ev);
    // Counts connects in flight; Executa keeps this under conectandoMax and decrements it when the
    // connect completes.
    ++conectando_;
}

// Reached through the terminal's AoEnviar, both for scripted keys and for replies the terminal
// makes by itself, such as a scale answer.
void Carga::Escreve(Till& t, std::string_view bytes)
{
    if (t.fd < 0) return;
    const ssize_t n = send(t.fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    // A partial send is treated as a failure, since the script cannot resend the remainder.
    if (n != static_cast<ssize_t>(bytes.size())) {
        Falha(t, "send failed or was short");
        return;
    }
    t.enviados += bytes.size();
    t.enviadoEm = Relogio::now();
    t.latenciaPendente = true;
    // Counts sends, not bytes, inside the window; a multi-byte scale reply counts as one key.
    if (Medindo(t.enviadoEm)) ++teclasMedidas_;
}

// Decides from the terminal model's screen whether the current step's awaited state has arrived.
bool Carga::CondicaoCumprida(const Till& t) const
{
    // On the floor every byte is answered with one byte, so a step is done when all bytes sent
    // have come back.
    if (o_.piso) return t.recebidos >= t.enviados;
    const auto& tela = t.vt->Tela();
    switch (t.espera) {
    // Some bytes have arrived since the last send: Le clears latenciaPendente on the first reply.
    case Espera::Eco: return t.recebidos > 0 && !t.latenciaPendente;
    case Espera::Produto: return Comeca(tela.Linha(1), "V.TOTAL:") && Comeca(tela.Linha(2), "PRODUTO:");
    case Espera::Quantidade: return Comeca(tela.Linha(2), "QTD:");
    case Espera::ProdutoAposPeso:
        // Requires a scale poll since the step was sent as well as the product screen, so the old
        // product screen still showing cannot satisfy it.
        return t.vt->Consultas() > t.consultasAntes && Comeca(tela.Linha(1), "V.TOTAL:") &&
               Comeca(tela.Linha(2), "PRODUTO:");
    case Espera::Imprimir: return tela.Linha(1) == "IMPRIMIR ?";
    // The receipt is four printed lines, so the sale is final only once four more have been
    // printed since the step began.
    case Espera::Finalizada: return tela.Linha(1) == "VENDA FINALIZADA" && t.vt->Impressas() >= t.impressasAntes + 4;
    case Espera::Login: return tela.Linha(1) == "OPERADOR:";
    }
    return false;
}

// Either finishes the pending step and moves on, or does nothing while its condition is unmet;
// then sends the next key unless the run is ending or the rate says to wait.
void Carga::Avanca(Till& t, Instante agora)
{
    // Tills that stopped or have no first screen yet are left alone; the sweep retries the latter
    // later.
    if (t.parado || !t.pronto) return;
    if (t.esperando) {
        if (!CondicaoCumprida(t)) {
            // A second screen line reading ENCONTRADO ends the till with an error instead of
            // letting it wait out its deadline.
            if (!o_.piso && t.vt->Tela().Linha(2) == "ENCONTRADO") Falha(t, "the server did not find a code");
            return;
        }
        t.esperando = false;
        const Passo& feito = passos_[t.passo];
        if (feito.concluiVenda) ++vendasConcluidas_;
        // Login-only mode: one echoed key is all it needs; the till keeps its connection open and
        // is never advanced again.
        if (o_.soLogin) {
            t.ecoLogin = true;
            t.parado = true;  // stays connected, idle
            return;
        }
        t.passo = (t.passo + 1) % passos_.size();
    }
    const Passo& p = passos_[t.passo];
    // After the window closes no new sale starts, but sales already under way run to their end.
    if (p.iniciaVenda && encerrando_) {
        t.parado = true;
        return;
    }
    // Not due yet: queue the till for its time and leave it not waiting, so the agenda calls
    // Avanca again.
    if (o_.taxa > 0 && agora < t.proximo) {
        agenda_.push({t.proximo, t.indice});
        return;
    }
    if (p.iniciaVenda) ++vendasIniciadas_;
    t.espera = o_.soLogin ? Espera::Eco : p.espera;
    t.consultasAntes = t.vt->Consultas();
    t.impressasAntes = t.vt->Impressas();
    // Marked waiting before the key goes out, because Tecla can call Escreve at once and a failed
    // send stops the till.
    t.esperando = true;
    t.prazo = agora + std::chrono::duration_cast<Relogio::duration>(std::chrono::duration<double>(o_.limiteEspera));
    // E.g. taxa 2 spaces this till's keys at least 500 ms apart.
    if (o_.taxa > 0)
        t.proximo = agora + std::chrono::duration_cast<Relogio::duration>(std::chrono::duration<double>(1.0 / o_.taxa));
    t.vt->Tecla(o_.soLogin ? std::string_view("0") : std::string_view(p.bytes));
}

// Drains the socket until it would block, feeding each chunk to the terminal model.
void Carga::Le(Till& t)
{
    char buffer[16384];
    for (;;) {
        const ssize_t n = recv(t.fd, buffer, sizeof buffer, 0);
        if (n > 0) {
            const Instante agora = Relogio::now();
            // Only the first chunk after a send is a latency sample; later chunks of the same
            // reply are not.
            if (t.latenciaPendente) {
                t.latenciaPendente = false;
                if (Medindo(agora))
                    latencias_.Adiciona(std::chrono::duration_cast<std::chrono::microseconds>(agora - t.enviadoEm).count());
            }
            t.recebidos += static_cast<std::uint64_t>(n);
            // The terminal may answer what it receives, such as a scale poll, which sends through
            // Escreve and can stop the till.
            t.vt->Recebe(std::string_view(buffer, static_cast<std::size_t>(n)));
            if (t.fd < 0) return;  // the scale's answer failed to go out
            // Ready on its first login screen, or on the floor at once since that server draws no
            // screen.
            if (!t.pronto && (o_.piso || t.vt->Tela().Linha(1) == "OPERADOR:")) {
                t.pronto = true;
                ++prontos_;
            }
            continue;
        }
        // Zero bytes means the peer closed; every till is meant to stay connected.
        if (n == 0) {
            Falha(t, "the server closed the connection");
            return;
        }
        if (errno == EAGAIN || errno == EWOULDBLOCK) return;
        if (errno == EINTR) continue;
        Falha(t, std::strerror(errno));
        return;
    }
}

// Runs the whole load test and prints the results; returns 0 only with no errors, every started
// sale completed and, in login-only mode, every till echoed.
int Carga::Executa()
{
    rlimit limite{};
    getrlimit(RLIMIT_NOFILE, &limite);
    // One descriptor per till plus 64 spare; e.g. 10000 tills need 10064.
    const rlim_t preciso = static_cast<rlim_t>(o_.terminais) + 64;
    if (limite.rlim_cur < preciso) {
        limite.rlim_cur = std::min(preciso, limite.rlim_max);
        setrlimit(RLIMIT_NOFILE, &limite);
        getrlimit(RLIMIT_NOFILE, &limite);
    }
    if (limite.rlim_cur < preciso) {
        std::fprintf(stderr, "pdv-carga: the open-file limit is %llu: only about %llu tills can run\n",
                     static_cast<unsigned long long>(limite.rlim_cur), static_cast<unsigned long long>(limite.rlim_cur - 64));
        // When the limit cannot be raised far enough the run shrinks to what fits instead of
        // failing on open.
        o_.terminais = static_cast<int>(limite.rlim_cur - 64);
    }

    ep_ = epoll_create1(0);
    // Sized once and never resized, so the Till references captured by each AoEnviar callback stay
    // valid.
    tills_.resize(static_cast<std::size_t>(o_.terminais));
    for (int i = 0; i < o_.terminais; ++i) {
        Till& t = tills_[static_cast<std::size_t>(i)];
        t.indice = i;
        t.vt = std::make_unique<pdv::vt::TTerminalVT>(pdv::vt::Porta::Serial0, o_.pesoGramas);
        t.vt->AoEnviar = [this, &t](std::string_view bytes) { Escreve(t, bytes); };
    }

    const Instante comeco = Relogio::now();
    const auto prazoConexao = comeco + std::chrono::seconds(60);
    long rssInicio = -1, rssMax = -1;
    Instante proximaAmostra = comeco;
    Instante proximaVarredura = comeco;
    std::vector<epoll_event> eventos(4096);

    for (;;) {
        Instante agora = Relogio::now();
        // Starts connects up to the in-flight cap; each one completing frees a slot for the next
        // pass.
        while (conectando_ < o_.conectandoMax && proximoAConectar_ < o_.terminais)
            Conecta(tills_[static_cast<std::size_t>(proximoAConectar_++)]);

        // Measurement starts once every till has its first screen (or the connect phase is over).
        if (!inicioMedida_ && proximoAConectar_ == o_.terminais && conectando_ == 0 &&
            (prontos_ + erros_ >= o_.terminais || agora > prazoConexao)) {
            inicioMedida_ = agora;
            fimMedida_ = agora + std::chrono::duration_cast<Relogio::duration>(std::chrono::duration<double>(o_.duracao));
            rssInicio = rssMax = RssKb(o_.pid);
            std::printf("connected: %d of %d tills ready in %.2f s\n", prontos_, o_.terminais,
                        std::chrono::duration<double>(agora - comeco).count());
            std::fflush(stdout);
            // Tills are not in step with each other: their keys are spread over the period.
            for (Till& t : tills_) {
                // Spreads first keys over one period; e.g. 100 tills at 2 keys/s: till 50 starts
                // 50/100/2 = 0.25 s later.
                if (o_.taxa > 0)
                    t.proximo = agora + std::chrono::duration_cast<Relogio::duration>(std::chrono::duration<double>(
                                            static_cast<double>(t.indice) / o_.terminais / o_.taxa));
                Avanca(t, agora);
            }
        }
        if (inicioMedida_ && !encerrando_ && agora >= fimMedida_) encerrando_ = true;
        // Samples the server's memory every amostraRss seconds, or every second when not printing,
        // to keep its peak.
        if (o_.pid > 0 && inicioMedida_ && agora >= proximaAmostra) {
            const long rss = RssKb(o_.pid);
            rssMax = std::max(rssMax, rss);
            if (o_.amostraRss > 0) {
                std::printf("rss: %.0f s %ld kB\n", std::chrono::duration<double>(agora - *inicioMedida_).count(), rss);
                std::fflush(stdout);
            }
            proximaAmostra = agora + std::chrono::duration_cast<Relogio::duration>(
                                         std::chrono::duration<double>(o_.amostraRss > 0 ? o_.amostraRss : 1.0));
        }

        // A sweep now and then: start the measurement, stop at its end, find steps that hang.
        if (agora >= proximaVarredura) {
            // Every 100 ms: advances idle tills, rechecks waiting ones when the run is ending,
            // fails steps past their deadline.
            proximaVarredura = agora + std::chrono::milliseconds(100);
            bool algumAtivo = false;
            for (Till& t : tills_) {
                if (t.parado) continue;
                if (inicioMedida_ && (!t.esperando || encerrando_)) Avanca(t, agora);
                if (t.esperando && agora > t.prazo) Falha(t, "a step waited too long");
                if (!t.parado) algumAtivo = true;
            }
            // Ends only after the window closed and every till has stopped or parked.
            if (encerrando_ && !algumAtivo) break;
        }
        while (!agenda_.empty() && agenda_.top().first <= agora) {
            Till& t = tills_[static_cast<std::size_t>(agenda_.top().second)];
            agenda_.pop();
            // A till already waiting was sent by another path; its duplicate agenda entry is just
            // dropped.
            if (!t.esperando) Avanca(t, agora);
        }

        // Waits at most 50 ms so sweeps and sampling keep their pace, less if an agenda entry
        // comes due sooner; an overdue entry gives 0.
        int espera = 50;
        if (!agenda_.empty())
            espera = static_cast<int>(std::clamp<long long>(
                std::chrono::duration_cast<std::chrono::milliseconds>(agenda_.top().first - agora).count(), 0, 50));
        const int n = epoll_wait(ep_, eventos.data(), static_cast<int>(eventos.size()), espera);
        agora = Relogio::now();
        for (int i = 0; i < n; ++i) {
            Till& t = tills_[eventos[static_cast<std::size_t>(i)].data.u32];
            if (t.fd < 0) continue;
            // Connect finished or failed: SO_ERROR tells which.
            if (!t.conectado && (eventos[static_cast<std::size_t>(i)].events & (EPOLLOUT | EPOLLERR | EPOLLHUP))) {
                --conectando_;
                int erro = 0;
                socklen_t tamanho = sizeof erro;
                getsockopt(t.fd, SOL_SOCKET, SO_ERROR, &erro, &tamanho);
                if (erro != 0) {
                    Falha(t, std::strerror(erro));
                    continue;
                }
                t.conectado = true;
                if (o_.piso) {
                    t.pronto = true;
                    ++prontos_;
                }
                epoll_event ev{};
                ev.events = EPOLLIN;
                ev.data.u32 = static_cast<std::uint32_t>(t.indice);
                // Watches input only from now on; writability would otherwise keep waking the
                // loop.
                epoll_ctl(ep_, EPOLL_CTL_MOD, t.fd, &ev);
            }
            if (eventos[static_cast<std::size_t>(i)].events & (EPOLLIN | EPOLLHUP | EPOLLERR)) {
                Le(t);
                // Sends the next key as soon as its screen arrives, without waiting for a sweep.
                if (inicioMedida_ && t.esperando) Avanca(t, agora);
            }
        }
    }

    // The loop only ends once the window has closed, so both ends of the measurement are set here.
    const double segundos = std::chrono::duration<double>(fimMedida_ - *inicioMedida_).count();
    long ecos = 0;
    for (const Till& t : tills_) ecos += t.ecoLogin ? 1 : 0;
    std::printf("tills: %d\n", o_.terminais);
    std::printf("ready: %d\n", prontos_);
    if (o_.soLogin) std::printf("echoed: %ld\n", ecos);
    std::printf("keys per second: %.0f\n", static_cast<double>(teclasMedidas_) / segundos);
    std::printf("latency p50: %.3f ms\n", latencias_.Percentil(50));
    std::printf("latency p99: %.3f ms\n", latencias_.Percentil(99));
    std::printf("latency p99.9: %.3f ms\n", latencias_.Percentil(99.9));
    std::printf("latency samples: %llu\n", static_cast<unsigned long long>(latencias_.Total()));
    if (!o_.piso && !o_.soLogin) {
        std::printf("sales started: %ld\n", vendasIniciadas_);
        std::printf("sales completed: %ld\n", vendasConcluidas_);
    }
    std::printf("errors: %ld\n", erros_);
    if (o_.pid > 0) {
        const long rssFim = RssKb(o_.pid);
        std::printf("server rss start: %ld kB\nserver rss max: %ld kB\nserver rss end: %ld kB\n", rssInicio,
                    std::max(rssMax, rssFim), rssFim);
    }
    for (Till& t : tills_)
        if (t.fd >= 0) close(t.fd);
    close(ep_);
    // Sales started but not completed are a failure only in the full-sale mode; the floor and
    // login-only runs have no sales.
    const bool completas = o_.piso || o_.soLogin || vendasConcluidas_ == vendasIniciadas_;
    const bool todos = o_.soLogin ? ecos == o_.terminais : true;
    return (erros_ == 0 && completas && todos) ? 0 : 1;
}

// Prints the options with their defaults and the exit rule.
void Uso(const char* nome)
{
    std::printf(
        "usage: %s [options]\n"
        "  --host ADDR          server address (127.0.0.1)\n"
        "  --porta N            server port (1001)\n"
        "  --terminais N        simulated tills (100)\n"
        "  --taxa K             keys per second per till; 0 = flat out (0)\n"
        "  --duracao S          seconds of measurement (10)\n"
        "  --pid PID            the server's pid, to report its resident memory\n"
        "  --amostra-rss S      print the server's memory every S seconds\n"
        "  --piso               the peer is the floor server (answers each byte with one)\n"
        "  --so-login           connect, echo one key at the login, stay idle\n"
        "  --origem ADDR        first source address (127.0.0.2); one per till, counting up\n"
        "  --operador CODE      operator code typed at the login (0001)\n"
        "  --unidade CODE       product sold by the unit (00001)\n"
        "  --pesavel CODE       product sold by weight (00002)\n"
        "Exits 0 when there was no error and every sale started was completed.\n",
        nome);
}

}  // namespace

int main(int argc, char** argv)
{
    Opcoes o;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // Takes the argument after an option, exiting with status 2 when the option is last.
        auto valor = [&]() -> std::string {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "pdv-carga: %s needs a value\n", a.c_str());
                std::exit(2);
            }
            return argv[++i];
        };
        // Numbers go through atoi/atof, so an unparsable value reads as 0.
        if (a == "--host") o.host = valor();
        else if (a == "--porta") o.porta = std::atoi(valor().c_str());
        else if (a == "--terminais") o.terminais = std::atoi(valor().c_str());
        else if (a == "--taxa") o.taxa = std::atof(valor().c_str());
        else if (a == "--duracao") o.duracao = std::atof(valor().c_str());
        else if (a == "--pid") o.pid = std::atoi(valor().c_str());
        else if (a == "--amostra-rss") o.amostraRss = std::atof(valor().c_str());
        else if (a == "--piso") o.piso = true;
        else if (a == "--so-login") o.soLogin = true;
        else if (a == "--origem") o.origem = valor();
        else if (a == "--operador") o.operador = valor();
        else if (a == "--unidade") o.produtoUnidade = valor();
        else if (a == "--pesavel") o.produtoPeso = valor();
        else if (a == "--help" || a == "-h") {
            Uso(argv[0]);
            return 0;
        } else {
            std::fprintf(stderr, "pdv-carga: unknown option %s\n", a.c_str());
            return 2;
        }
    }
    // At least one till is required, since the run waits for all tills to be ready or stopped.
    if (o.terminais < 1) {
        std::fprintf(stderr, "pdv-carga: --terminais must be at least 1\n");
        return 2;
    }
    Carga carga(o);
    return carga.Executa();
}
