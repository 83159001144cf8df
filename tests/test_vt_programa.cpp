// The pdv-terminal program from outside: scripted and interactive runs against a stand-in
// server on loopback, and a whole sale against the real server.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <netinet/in.h>
#include <arpa/inet.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <utmp.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <thread>

#include "apoio/Fakes.h"

namespace pdv::vt {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using teste::Legivel;
using Relogio = std::chrono::steady_clock;

// The programs sit at the top of the build folder, one level above the test executables.
std::string NoBuild(const char* nome) { return (fs::read_symlink("/proc/self/exe").parent_path().parent_path() / nome).string(); }

// --- Child processes ------------------------------------------------------------------

std::vector<char*> Ponteiros(std::vector<std::string>& textos)
{
    // Builds the null-terminated pointer list that execv/execve expect. The pointers point into
    // textos, so those strings must outlive the returned vector and must not be resized meanwhile.
    std::vector<char*> p;
    for (auto& t : textos) p.push_back(t.data());
    p.push_back(nullptr);
    return p;
}

// The environment of this process with some variables replaced (an empty value removes one).
std::vector<std::string> Ambiente(const std::vector<std::pair<std::string, std::string>>& trocas)
{
    // Copies each entry of environ whose name is not among trocas, then appends the non-empty
    // replacements. For example, {"LC_ALL","C"} replaces LC_ALL and {"LANG",""} drops LANG.
    std::vector<std::string> ambiente;
    for (char** e = environ; *e; ++e) {
        const std::string var = *e;
        const auto nome = var.substr(0, var.find('='));
        if (std::none_of(trocas.begin(), trocas.end(), [&](auto& t) { return t.first == nome; })) ambiente.push_back(var);
    }
    for (const auto& [nome, valor] : trocas)
        if (!valor.empty()) ambiente.push_back(nome + "=" + valor);
    return ambiente;
}

// A normal exit gives its code. A death by signal gives 128 plus the signal, so SIGKILL (9) gives
// 137. Anything else gives -1.
int Status(int w) { return WIFEXITED(w) ? WEXITSTATUS(w) : WIFSIGNALED(w) ? 128 + WTERMSIG(w) : -1; }

struct TResultado {
    int status = -1;  // exit code, or 128 + signal
    std::string saida, erros;
};

// Runs a program to its end, standard input from /dev/null, both outputs captured. A run that
// outlives the limit is killed, so that a fault cannot hang the suite.
TResultado Executa(std::vector<std::string> argumentos, std::chrono::seconds limite = 60s)
{
    // The deadline is taken before the fork, so the limit covers start-up too.
    const auto prazo = Relogio::now() + limite;
    auto argv = Ponteiros(argumentos);
    int saida[2], erros[2];
    // On a pipe failure the result stays at status -1 with empty outputs. O_CLOEXEC keeps the
    // original pipe ends out of the executed program; the dup2 copies on 1 and 2 do not inherit
    // the flag.
    if (pipe2(saida, O_CLOEXEC) != 0 || pipe2(erros, O_CLOEXEC) != 0) return {};
    const pid_t pid = fork();
    if (pid == 0) {
        // Standard input is /dev/null, so a program that reads input sees end of file and finds no
        // terminal there.
        const int nulo = open("/dev/null", O_RDONLY);
        dup2(nulo, 0);
        dup2(saida[1], 1);
        dup2(erros[1], 2);
        execv(argv[0], argv.data());
        // Reached only if execv fails. _exit skips this process's exit handlers in the child.
        _exit(127);
    }
    // The parent must close its copies of the write ends, or the reads would never see end of
    // file.
    close(saida[1]);
    close(erros[1]);
    TResultado r;
    std::array<pollfd, 2> fds{{{saida[0], POLLIN, 0}, {erros[0], POLLIN, 0}}};
    std::array<std::string*, 2> destinos{&r.saida, &r.erros};
    // Both pipes are drained together, so a child that fills one pipe is never blocked while the
    // other is being waited on. The loop ends once both pipes report end of file.
    while (fds[0].fd >= 0 || fds[1].fd >= 0) {
        if (Relogio::now() >= prazo) {
            // After the kill, waitpid below still reaps the child, and the status becomes 137.
            kill(pid, SIGKILL);
            break;
        }
        // The 100 ms timeout makes the deadline get checked even when the child prints nothing.
        if (poll(fds.data(), fds.size(), 100) <= 0) continue;
        for (std::size_t i = 0; i < fds.size(); ++i) {
            if (fds[i].fd < 0 || fds[i].revents == 0) continue;
            char bytes[4096];
            const ssize_t n = read(fds[i].fd, bytes, sizeof bytes);
            if (n > 0) destinos[i]->append(bytes, static_cast<std::size_t>(n));
            else {
                close(fds[i].fd);
                fds[i].fd = -1;
            }
        }
    }
    // Closes whatever is still open after a timeout.
    for (auto& f : fds)
        if (f.fd >= 0) close(f.fd);
    int w = 0;
    waitpid(pid, &w, 0);
    r.status = Status(w);
    return r;
}

// A program left running in a folder of its own, its output in a file there; ended with
// SIGTERM (then SIGKILL) when the object goes.
class TProcesso {
public:
    // The log is opened before the fork, and both outputs of the child go to it. The child changes
    // into pasta, so relative paths resolve there. Exit 126 means chdir failed and 127 means
    // execve failed.
    TProcesso(std::vector<std::string> argumentos, std::vector<std::string> ambiente, const fs::path& pasta)
        : registro_(pasta / "saida.txt")
    {
        auto argv = Ponteiros(argumentos);
        auto envp = Ponteiros(ambiente);
        const int log = open(registro_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        const std::string dir = pasta.string();
        pid_ = fork();
        if (pid_ == 0) {
            const int nulo = open("/dev/null", O_RDONLY);
            dup2(nulo, 0);
            dup2(log, 1);
            dup2(log, 2);
            if (chdir(dir.c_str()) != 0) _exit(126);
            execve(argv[0], argv.data(), envp.data());
            _exit(127);
        }
        // The parent does not write to the log; the child keeps its own copies.
        close(log);
    }
    // SIGTERM first, then up to 200 checks 10 ms apart (about 2 s). If the child is still alive,
    // SIGKILL and a blocking reap follow.
    ~TProcesso()
    {
        if (!Vivo()) return;
        kill(pid_, SIGTERM);
        for (int i = 0; i < 200 && Vivo(); ++i) std::this_thread::sleep_for(10ms);
        if (Vivo()) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }
    // A non-blocking waitpid reaps the child once it has ended. terminou_ then stays true, so a
    // later call never waits on that pid again. A failed fork (pid -1) counts as not alive.
    bool Vivo()
    {
        if (pid_ <= 0 || terminou_) return false;
        int w = 0;
        if (waitpid(pid_, &w, WNOHANG) == pid_) terminou_ = true;
        return !terminou_;
    }
    // Reads the whole log as it stands at the moment of the call.
    std::string Registro() const
    {
        std::ifstream f(registro_);
        return std::string((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    }

private:
    fs::path registro_;
    pid_t pid_ = -1;
    bool terminou_ = false;
};

// --- A stand-in server: one connection, driven by a script of its own ------------------

class TConversa {
public:
    // The descriptor is not owned here; the server thread closes it.
    explicit TConversa(int fd) : fd_(fd) {}
    // MSG_NOSIGNAL makes a send to a closed peer fail instead of raising SIGPIPE in the test
    // process.
    void Envia(std::string_view bytes) { [[maybe_unused]] auto n = send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL); }
    // Reads until what came holds the text; false after ms or at the end of the connection.
    bool Espera(std::string_view trecho, int ms = 5000)
    {
        // The search covers everything received so far, so text split across reads, or already
        // read by an earlier wait, still matches.
        const auto fim = Relogio::now() + std::chrono::milliseconds(ms);
        while (Recebido().find(trecho) == std::string::npos) {
            if (Relogio::now() >= fim || !LeUmaVez(fim)) return false;
        }
        return true;
    }
    // Reads until the other side closes; false after ms.
    bool EsperaFim(int ms = 10000)
    {
        // Returns true only once a read saw the connection end (recv returned zero or failed);
        // reaching the deadline gives false.
        const auto fim = Relogio::now() + std::chrono::milliseconds(ms);
        while (Relogio::now() < fim)
            if (!LeUmaVez(fim)) return fechado_;
        return false;
    }
    // Returns a copy under the lock, because the server thread appends while the test thread
    // reads.
    std::string Recebido() const
    {
        std::lock_guard trava(mutex_);
        return recebido_;
    }
    // When each byte arrived, in order.
    std::vector<Relogio::time_point> Momentos() const
    {
        std::lock_guard trava(mutex_);
        return momentos_;
    }

private:
    // Polls for at most the time left. A timeout returns true (no data, but not closed), so
    // callers recheck the clock themselves.
    bool LeUmaVez(Relogio::time_point fim)
    {
        pollfd p{fd_, POLLIN, 0};
        const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(fim - Relogio::now()).count();
        if (poll(&p, 1, static_cast<int>(std::max<long>(ms, 0))) <= 0) return true;
        char bytes[4096];
        const ssize_t n = recv(fd_, bytes, sizeof bytes, 0);
        if (n <= 0) {
            fechado_ = true;
            return false;
        }
        std::lock_guard trava(mutex_);
        recebido_.append(bytes, static_cast<std::size_t>(n));
        // All bytes from one recv share a single time stamp. Two keys get distinct stamps only if
        // they arrive in separate reads.
        momentos_.insert(momentos_.end(), static_cast<std::size_t>(n), Relogio::now());
        return true;
    }

    int fd_;
    bool fechado_ = false;
    // Mutable so that the const readers can lock it.
    mutable std::mutex mutex_;
    std::string recebido_;
    std::vector<Relogio::time_point> momentos_;
};

class TServidorFalso {
public:
    // The script runs on the server's own thread once the terminal connects; afterwards the
    // server reads until the terminal leaves, unless the script closed the connection.
    explicit TServidorFalso(std::function<void(TConversa&)> roteiro)
    {
        // sin_port is left at 0 by the zero initialisation, so bind lets the kernel pick a free
        // port, and getsockname reads it back. On any failure porta_ stays 0 and no thread starts.
        escuta_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t tamanho = sizeof a;
        if (bind(escuta_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(escuta_, 4) != 0 ||
            getsockname(escuta_, reinterpret_cast<sockaddr*>(&a), &tamanho) != 0)
            return;
        porta_ = ntohs(a.sin_port);
        // The thread captures this, so the destructor joins it before any member goes away.
        fio_ = std::thread([this, roteiro] {
            pollfd p{escuta_, POLLIN, 0};
            // If no client connects within 10 s, the thread ends without a conversation and
            // Conversa() stays null.
            if (poll(&p, 1, 10000) <= 0) return;
            sockaddr_in par{};
            socklen_t t = sizeof par;
            const int fd = accept4(escuta_, reinterpret_cast<sockaddr*>(&par), &t, SOCK_CLOEXEC);
            if (fd < 0) return;
            char texto[INET_ADDRSTRLEN] = "";
            inet_ntop(AF_INET, &par.sin_addr, texto, sizeof texto);
            // Written on this thread, so it may be read only after Termina has joined.
            origem_ = texto;
            conversa_ = std::make_unique<TConversa>(fd);
            // Set only after conversa_ exists, so another thread calling Conversa() sees either
            // null or a finished object.
            pronta_ = true;
            roteiro(*conversa_);
            // Unless the script asked to close, the thread keeps reading (for up to 10 s) until
            // the client leaves, so the client's last bytes still land in Recebido.
            if (!fechar_) conversa_->EsperaFim();
            close(fd);
        });
    }
    // The thread is joined before the listening socket closes, because the thread polls and
    // accepts on it.
    ~TServidorFalso()
    {
        Termina();
        if (escuta_ >= 0) close(escuta_);
    }
    // Blocks until the script and the final read are done. Calling it again returns at once.
    void Termina()
    {
        if (fio_.joinable()) fio_.join();
    }
    // Called from the script: close as soon as it returns.
    void FechaAoFim() { fechar_ = true; }

    int Porta() const { return porta_; }
    std::string Origem() const { return origem_; }                // after Termina
    // Null until a connection has been accepted.
    TConversa* Conversa() { return pronta_ ? conversa_.get() : nullptr; }

private:
    int escuta_ = -1;
    int porta_ = 0;
    std::thread fio_;
    std::string origem_;
    std::unique_ptr<TConversa> conversa_;
    std::atomic<bool> pronta_{false};
    std::atomic<bool> fechar_{false};
};

const std::string Login = "\x1b[H\x1b[J\x1b[01;01HOPERADOR:\x1b[02;01HF1-LISTA COMPLETA\x1b[01;10H";
// The same 15 bytes that SolicitaPeso sends: a serial 0 selection and a block holding \x05.
const std::string Poll = "\x1b[?24h\x1b[5i\x05\x1b[4i";
// The given port selection, then the text framed as one printer block.
std::string Imprime(const char* selecao, const std::string& texto) { return std::string(selecao) + "\x1b[5i" + texto + "\x1b[4i"; }

// The expected screen dump: exactly 24 lines, each ending in "\n", with missing lines left empty.
// Tela({"A"}) is "A\n" followed by 23 lone "\n".
std::string Tela(std::vector<std::string> linhas)
{
    linhas.resize(24);
    std::string texto;
    for (const auto& l : linhas) texto += l + "\n";
    return texto;
}

// --- Scripted mode ---------------------------------------------------------------------

TEST(ProgramaVT, ScriptedRunAnswersTheScalePrintsOnItsPortAndShowsTheFinalScreen)
{
    // The pid in the name keeps simultaneous runs of the suite from sharing the file.
    const auto arquivo = fs::temp_directory_path() / ("pdv-cupom-" + std::to_string(getpid()) + ".txt");
    // The same sale runs twice: once with the receipt on standard output after the screen ("-"),
    // once with it appended to the file.
    for (const bool paraArquivo : {false, true}) {
        SCOPED_TRACE(paraArquivo ? "--cupom FILE" : "--cupom -");
        std::atomic<bool> seguiu{false};
        TServidorFalso servidor([&](TConversa& c) {
            c.Envia(Login);
            // Each step waits for the terminal's bytes. A timeout returns early and leaves seguiu
            // false.
            if (!c.Espera("1\r")) return;
            c.Envia("\x1b[H\x1b[J\x1b[01;01HAGUARDANDO PESO..." + Poll);
            if (!c.Espera("\x02" "01234\x03")) return;
            // Three blocks go to serial 1 and one to serial 0. With --impressora serial1, only the
            // serial 1 blocks form the receipt, so "NO SERIAL 0" is left out and the empty block
            // becomes an empty line.
            c.Envia("\x1b[H\x1b[J\x1b[01;01HV.TOTAL: 4.32\x1b[02;01HPRODUTO: " + Imprime("\x1b[?24r", "OPERADOR: MARIA") +
                    Imprime("\x1b[?24r", "") + Imprime("\x1b[?24h", "NO SERIAL 0") + Imprime("\x1b[?24r", "ARROZ - 1.234 kg"));
            seguiu = true;
        });
        {
            // The file starts with a line of its own, so the test can show the receipt is appended
            // rather than written over it.
            std::ofstream(arquivo) << "ANTES\n";
        }
        // Backslash escapes in --teclas are decoded by the program, so "1\\r" reaches the server
        // as "1" and byte 0x0D. --peso 1.234 makes the poll answer carry 01234.
        const auto r = Executa({NoBuild("pdv-terminal"), "127.0.0.1", std::to_string(servidor.Porta()), "--origem",
                                "127.0.0.23", "--peso", "1.234", "--impressora", "serial1", "--cupom",
                                paraArquivo ? arquivo.string() : "-", "--quieto", "300", "--teclas", "1\\r"});
        // Joins the server thread before Conversa and Origem are read.
        servidor.Termina();
        EXPECT_TRUE(seguiu);
        EXPECT_EQ(r.status, 0) << r.erros;
        // The server got the two keys and the weight answer, and nothing more.
        EXPECT_EQ(Legivel(servidor.Conversa()->Recebido()), "1\\x0D\\x0201234\\x03");
        EXPECT_EQ(servidor.Origem(), "127.0.0.23");
        const auto tela = Tela({"V.TOTAL: 4.32", "PRODUTO:"});
        const std::string cupom = "OPERADOR: MARIA\n\nARROZ - 1.234 kg\n";
        std::ifstream lido(arquivo);
        const std::string noArquivo((std::istreambuf_iterator<char>(lido)), std::istreambuf_iterator<char>());
        EXPECT_EQ(r.saida, paraArquivo ? tela : tela + cupom);
        EXPECT_EQ(noArquivo, paraArquivo ? "ANTES\n" + cupom : "ANTES\n");
    }
    fs::remove(arquivo);
}

TEST(ProgramaVT, SilentScaleAndPausesBetweenKeys)
{
    // With --balanca-muda, the poll must go unanswered.
    TServidorFalso servidor([&](TConversa& c) {
        c.Envia(Login);
        if (!c.Espera("AB")) return;
        c.Envia(Poll);
    });
    const auto r = Executa({NoBuild("pdv-terminal"), "127.0.0.1", std::to_string(servidor.Porta()), "--balanca-muda",
                            "--quieto", "300", "--teclas", "A\\p400B"});
    servidor.Termina();
    EXPECT_EQ(r.status, 0) << r.erros;
    EXPECT_EQ(servidor.Conversa()->Recebido(), "AB");  // no answer to the poll
    const auto momentos = servidor.Conversa()->Momentos();
    ASSERT_EQ(momentos.size(), 2u);
    // The bound leaves 50 ms of slack under the 400 ms pause.
    EXPECT_GE(momentos[1] - momentos[0], 350ms);
    // The screen is still the login screen, because this server sends nothing back for the keys.
    EXPECT_EQ(r.saida, Tela({"OPERADOR:", "F1-LISTA COMPLETA"}));  // this server echoes nothing
}

TEST(ProgramaVT, ScriptedRunReportsAServerThatLeavesOrNeverStops)
{
    {
        // The pointer is filled in after construction. The script reaches it only after a client
        // connects, and that happens only once Executa starts below.
        TServidorFalso* s = nullptr;
        TServidorFalso servidor([&](TConversa& c) {
            c.Envia(Login);
            c.Espera("1");
            // The close comes while the program is still in its 500 ms pause before "\r", so the
            // script is left unfinished. That ends with status 4 and the message below.
            s->FechaAoFim();
        });
        s = &servidor;
        const auto r = Executa({NoBuild("pdv-terminal"), "127.0.0.1", std::to_string(servidor.Porta()), "--quieto",
                                "200", "--teclas", "1\\p500\\r"});
        EXPECT_EQ(r.status, 4);
        EXPECT_EQ(r.erros, "pdv-terminal: o servidor encerrou a conexao antes do fim do roteiro\n");
        EXPECT_EQ(r.saida, Tela({"OPERADOR:", "F1-LISTA COMPLETA"}));
    }
    {
        std::atomic<bool> parar{false};
        TServidorFalso servidor([&](TConversa& c) {
            // A dot every 20 ms, for up to 4 s, means the server is never quiet for the required
            // 200 ms. With --limite 1 the program gives up after 1 s with status 3.
            for (int i = 0; i < 200 && !parar; ++i) {
                c.Envia(".");
                std::this_thread::sleep_for(20ms);
            }
        });
        const auto r = Executa({NoBuild("pdv-terminal"), "127.0.0.1", std::to_string(servidor.Porta()), "--quieto",
                                "200", "--limite", "1", "--teclas", "x"});
        // Ends the script early, so the server's destructor does not wait for all 200 rounds.
        parar = true;
        EXPECT_EQ(r.status, 3);
        EXPECT_EQ(r.erros, "pdv-terminal: o servidor nao ficou quieto em 1 s\n");
    }
}

// A port that was free a moment ago: bound and closed again.
int PortaLivre()
{
    // Binding port 0 makes the kernel choose a port, which is read back and then released. Nothing
    // listens on it afterwards, although another socket may take it before it is used.
    const int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t t = sizeof a;
    bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
    getsockname(s, reinterpret_cast<sockaddr*>(&a), &t);
    close(s);
    return ntohs(a.sin_port);
}

TEST(ProgramaVT, MistakesEndWithAMessage)
{
    const auto livre = std::to_string(PortaLivre());  // nobody listens there

    // Status 1 stands for a failed connection and 2 for a bad argument or setting. Only the start
    // of the error message is compared.
    const struct {
        std::vector<std::string> argumentos;
        int status;
        const char* inicio;  // of the message on standard error
    } casos[] = {
        {{"127.0.0.1", livre, "--teclas", "x"}, 1, "pdv-terminal: sem conexao: 127.0.0.1 "},
        {{"127.0.0.1", livre, "--teclas", "x", "--origem", "10.255.255.1"}, 1, "pdv-terminal: sem conexao: origem 10.255.255.1"},
        {{"--peso", "abc"}, 2, "pdv-terminal: peso invalido: abc"},
        {{"--teclas", "\\q"}, 2, "pdv-terminal: --teclas: escape desconhecido: \\q"},
        {{"--teclas", "x", "--cupom", "/nonexistent/dir/cupom.txt"}, 2, "pdv-terminal: --cupom: nao foi possivel abrir"},
        {{"127.0.0.1", livre}, 2, "pdv-terminal: o modo interativo pede um terminal"},  // stdin is /dev/null
    };
    for (const auto& c : casos) {
        std::vector<std::string> argumentos{NoBuild("pdv-terminal")};
        argumentos.insert(argumentos.end(), c.argumentos.begin(), c.argumentos.end());
        const auto r = Executa(argumentos);
        EXPECT_EQ(r.status, c.status) << r.erros;
        EXPECT_TRUE(r.erros.starts_with(c.inicio)) << r.erros;
        // A mistake never writes anything to standard output.
        EXPECT_EQ(r.saida, "");
    }
    const auto ajuda = Executa({NoBuild("pdv-terminal"), "--ajuda"});
    EXPECT_EQ(ajuda.status, 0);
    EXPECT_TRUE(ajuda.saida.starts_with("uso: pdv-terminal [HOST] [PORTA]")) << ajuda.saida;
}

// --- Interactive mode, on a pseudo-terminal --------------------------------------------

class TPty {
public:
    explicit TPty(std::vector<std::string> argumentos)
    {
        // The pseudo-terminal starts at 26 rows by 80 columns.
        winsize janela{26, 80, 0, 0};
        int escravo = -1;
        if (openpty(&mestre_, &escravo, nullptr, nullptr, &janela) != 0) return;
        // The settings are saved before the program starts, so ConfereRestaurado can compare the
        // settings against them on exit.
        tcgetattr(mestre_, &antes_);
        auto argv = Ponteiros(argumentos);
        pid_ = fork();
        if (pid_ == 0) {
            close(mestre_);
            // login_tty makes the slave the child's controlling terminal and its standard input,
            // output and error, so the program finds a terminal and runs interactively.
            login_tty(escravo);
            execv(argv[0], argv.data());
            _exit(127);
        }
        close(escravo);
    }
    ~TPty()
    {
        // Kills the program only if EsperaFim has not already reaped it.
        if (pid_ > 0 && status_ < 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        if (mestre_ >= 0) close(mestre_);
    }
    // Bytes written to the master arrive at the program as typed keys.
    void Escreve(std::string_view teclas) { [[maybe_unused]] auto n = write(mestre_, teclas.data(), teclas.size()); }
    // Reads the program's output until it holds the text.
    bool EsperaTela(std::string_view trecho, int ms = 5000)
    {
        const auto fim = Relogio::now() + std::chrono::milliseconds(ms);
        // Matches against all output gathered so far, not only the newest read.
        while (saida_.find(trecho) == std::string::npos) {
            if (Relogio::now() >= fim) return false;
            Le(20);
        }
        return true;
    }
    // Waits for the program's end, reading its output meanwhile; its status.
    int EsperaFim(int ms = 5000)
    {
        const auto fim = Relogio::now() + std::chrono::milliseconds(ms);
        // Output keeps being read while waiting, so the program is not blocked on a full
        // pseudo-terminal buffer.
        while (status_ < 0 && Relogio::now() < fim) {
            Le(20);
            int w = 0;
            if (waitpid(pid_, &w, WNOHANG) == pid_) status_ = Status(w);
        }
        return status_;
    }
    void Sinal(int s) { kill(pid_, s); }
    // The line discipline's settings now and before the program started.
    termios Agora() const
    {
        termios t{};
        tcgetattr(mestre_, &t);
        return t;
    }
    const termios& Antes() const { return antes_; }
    const std::string& Saida() const { return saida_; }

private:
    // At most one read per call, waiting up to ms for data.
    void Le(int ms)
    {
        pollfd p{mestre_, POLLIN, 0};
        if (poll(&p, 1, ms) <= 0) return;
        char bytes[4096];
        const ssize_t n = read(mestre_, bytes, sizeof bytes);
        if (n > 0) saida_.append(bytes, static_cast<std::size_t>(n));
    }

    int mestre_ = -1;
    pid_t pid_ = -1;
    int status_ = -1;
    termios antes_{};
    std::string saida_;
};

// Checks the condition every 5 ms until it holds or ms have passed.
bool Espera(const std::function<bool()>& condicao, int ms = 5000)
{
    const auto fim = Relogio::now() + std::chrono::milliseconds(ms);
    while (!condicao()) {
        if (Relogio::now() >= fim) return false;
        std::this_thread::sleep_for(5ms);
    }
    return true;
}

bool Recebeu(TServidorFalso& s, std::string_view bytes)
{
    // Requires an exact match, so any extra byte from the terminal fails the check.
    return Espera([&] { return s.Conversa() && s.Conversa()->Recebido() == bytes; });
}

void ConfereRestaurado(const TPty& pty)
{
    const auto agora = pty.Agora();
    // Raw mode must have been undone in the local, input and output flags, and the output must
    // contain the sequence that leaves the alternate screen.
    EXPECT_EQ(agora.c_lflag, pty.Antes().c_lflag);
    EXPECT_EQ(agora.c_iflag, pty.Antes().c_iflag);
    EXPECT_EQ(agora.c_oflag, pty.Antes().c_oflag);
    EXPECT_NE(pty.Saida().rfind("\x1b[?1049l"), std::string::npos) << "the alternate screen was not left";
}

TEST(ProgramaVT, InteractiveKeysReachTheServerAsOneByteEach)
{
    TServidorFalso servidor([&](TConversa& c) {
        c.Envia(Login);
        if (!c.Espera("z")) return;
        c.Envia(Poll);
        if (!c.Espera("\x02" "02500\x03")) return;
        c.Envia(Imprime("\x1b[?24h", "LINHA IMPRESSA"));
    });
    // --peso 0.5 shows on the status line as "Balanca: 0.500 kg".
    TPty pty({NoBuild("pdv-terminal"), "127.0.0.1", std::to_string(servidor.Porta()), "--peso", "0.5"});
    ASSERT_TRUE(pty.EsperaTela("OPERADOR:")) << Legivel(pty.Saida());
    EXPECT_TRUE(pty.EsperaTela("Balanca: 0.500 kg"));
    // Raw mode must have changed c_lflag while the program runs.
    EXPECT_NE(pty.Agora().c_lflag, pty.Antes().c_lflag) << "not in raw mode";

    pty.Escreve("a");
    pty.Escreve("\x1bOP");      // F1
    pty.Escreve("\x7f\r");      // Backspace, Enter
    pty.Escreve("\x1b[A");      // an arrow: nothing
    // Each key becomes one byte. "a" is sent as is, F1 as 0x80, Backspace (0x7f) as \b and Enter
    // as \r, while the arrow sends nothing.
    EXPECT_TRUE(Recebeu(servidor, "a\x80\b\r")) << Legivel(servidor.Conversa() ? servidor.Conversa()->Recebido() : "");
    pty.Escreve("\x1b");        // Esc alone: goes once the wait for a sequence runs out
    EXPECT_TRUE(Recebeu(servidor, "a\x80\b\r\x1b"));
    pty.Escreve("\x10" "2.5\r");  // Ctrl-P: a new weight, typed on the status line
    pty.Escreve("z");
    EXPECT_TRUE(pty.EsperaTela("Impresso: LINHA IMPRESSA")) << Legivel(pty.Saida());
    // The poll arrives after "z", once the weight is 2.5, so the answer carries 02500 and not the
    // 00500 from --peso.
    EXPECT_EQ(servidor.Conversa()->Recebido(), "a\x80\b\r\x1bz\x02" "02500\x03");
    EXPECT_NE(pty.Saida().find("Balanca: 2.500 kg"), std::string::npos);

    // In raw mode, Ctrl-C reaches the program as a byte, and the program exits with status 0.
    pty.Escreve("\x03");  // Ctrl-C
    EXPECT_EQ(pty.EsperaFim(), 0);
    ConfereRestaurado(pty);
}

TEST(ProgramaVT, InteractiveRestoresTheTerminalOnEveryWayOut)
{
    enum class Saida { Sinal, ServidorSai };
    for (const auto saida : {Saida::Sinal, Saida::ServidorSai}) {
        SCOPED_TRACE(saida == Saida::Sinal ? "SIGTERM" : "the server closes");
        TServidorFalso* s = nullptr;
        TServidorFalso servidor([&](TConversa& c) {
            c.Envia(Login);
            c.Espera("q");
            // s is set before the terminal starts, so the script can reach it.
            if (saida == Saida::ServidorSai) s->FechaAoFim();
        });
        s = &servidor;
        TPty pty({NoBuild("pdv-terminal"), "127.0.0.1", std::to_string(servidor.Porta())});
        ASSERT_TRUE(pty.EsperaTela("OPERADOR:"));
        if (saida == Saida::Sinal) {
            pty.Sinal(SIGTERM);
            // Even after restoring the terminal, the program ends by SIGTERM itself, so the status
            // is 128 plus the signal.
            EXPECT_EQ(pty.EsperaFim(), 128 + SIGTERM);
        } else {
            pty.Escreve("q");
            EXPECT_TRUE(pty.EsperaTela("Conexao encerrada pelo servidor. Tecle algo para sair."));
            pty.Escreve(" ");
            // The same status 4 as a scripted run whose server leaves early.
            EXPECT_EQ(pty.EsperaFim(), 4);
        }
        ConfereRestaurado(pty);
        if (saida == Saida::Sinal) pty.Escreve("q");  // lets the stand-in server finish
    }
}

// --- A whole sale against the real server -----------------------------------------------

bool Atende(int porta)
{
    // True when something on loopback accepts a connection at that port.
    const int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<std::uint16_t>(porta));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool ok = connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    close(s);
    return ok;
}

class VendaReal : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Skipped, not failed, when the server binary is absent from the build folder.
        if (!fs::exists(NoBuild("pdv-vt100"))) GTEST_SKIP() << "the server pdv-vt100 is not built here";
        std::string modelo = (fs::temp_directory_path() / "pdv-venda-XXXXXX").string();
        // mkdtemp replaces the XXXXXX in place, so the string becomes the new folder's path.
        ASSERT_NE(mkdtemp(modelo.data()), nullptr);
        pasta_ = modelo;
        // Binary mode keeps the CRLF line ends as written.
        std::ofstream(pasta_ / "Usuario.txt", std::ios::binary) << "00001 MARIA SILVA\r\n00042 CAIXA NOVE\r\n";
        // Fixed columns: code 1-5, description 7-26, price 28-35, sold by weight from 37.
        char produtos[128];
        // The widths give the fixed columns: %05d fills columns 1-5, %-20s fills 7-26, %8s
        // right-aligns the price in 28-35, and the flag sits at 37. 123 becomes "00123", and each
        // line is 39 bytes with CRLF.
        std::snprintf(produtos, sizeof produtos, "%05d %-20s %8s %d\r\n%05d %-20s %8s %d\r\n", 123, "CAFE", "7.50", 0,
                      456, "QUEIJO PRATO", "39.90", 1);
        std::ofstream(pasta_ / "Produto.txt", std::ios::binary) << produtos;
    }
    void TearDown() override
    {
        // The server is stopped before its folder is removed.
        servidor_.reset();
        if (!pasta_.empty()) fs::remove_all(pasta_);
    }

    // Starts the server headless on a free port, printing receipts on the given port.
    void Inicia(const std::string& impressao)
    {
        // Decimal point "." on the receipt; no window.
        const auto ambiente = Ambiente({{"LC_ALL", "C"}, {"LANG", ""}, {"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""},
                                        {"QT_QPA_PLATFORM", "offscreen"}});
        // A port found free may be taken again before the server binds it (other tests' clients
        // draw their source ports from the same range): then another port is tried.
        for (int tentativa = 0; tentativa < 10; ++tentativa) {
            // Each attempt takes a new port and starts a new process; the previous process is
            // ended when it is replaced.
            porta_ = PortaLivre();
            servidor_ = std::make_unique<TProcesso>(
                std::vector<std::string>{NoBuild("pdv-vt100"), "--headless", "--porta", std::to_string(porta_), "--impressao", impressao},
                ambiente, pasta_);
            // Waits up to 10 s until the port accepts or the process has died.
            ASSERT_TRUE(Espera([&] { return Atende(porta_) || !servidor_->Vivo(); }, 10000));
            // Retries only when the process died reporting "Address already in use".
            if (servidor_->Vivo() || servidor_->Registro().find("Address already in use") == std::string::npos) break;
        }
        ASSERT_TRUE(servidor_->Vivo()) << servidor_->Registro();
    }

    fs::path pasta_;
    int porta_ = 0;
    std::unique_ptr<TProcesso> servidor_;
};

TEST_F(VendaReal, SaleWithAUnitItemAndAWeighedItemPrintsTheReceipt)
{
    // The printer on the port the console chose; on serial 0 it shares the port with the scale.
    for (const char* impressao : {"serial1", "serial0"}) {
        SCOPED_TRACE(impressao);
        // Each printer port gets a fresh server.
        Inicia(impressao);
        // One read per field, as a person types: a key that reaches a screen still being drawn
        // only draws it. Login 42; CAFE (123) times 3; QUEIJO PRATO (456) weighed by the
        // scale; Enter ends the sale; "1" prints.
        const auto r = Executa({NoBuild("pdv-terminal"), "127.0.0.1", std::to_string(porta_), "--origem", "127.0.0.31",
                                "--impressora", impressao, "--peso", "1.234", "--cupom", "-", "--quieto", "400",
                                "--teclas", "42\\r\\p300;123\\r\\p300;3\\r\\p300;456\\r\\p800\\r\\p300;1"});
        EXPECT_EQ(r.status, 0) << r.erros;
        // CAFE 3 × 7.50 gives 22.50. QUEIJO PRATO 1.234 × 39.90 = 49.2366, printed as 49.24, with
        // the weight also shown as 01234.
        EXPECT_EQ(r.saida, Tela({"VENDA FINALIZADA"}) +
                               "OPERADOR: CAIXA NOVE\n"
                               "\n"
                               "CAFE - 3 - R$ 7.50 - R$ 22.50\n"
                               "QUEIJO PRATO - 1.234 kg - 01234 - R$ 39.90 - R$ 49.24\n")
            << servidor_->Registro();
        // Stops this iteration's server before the next one starts.
        servidor_.reset();
    }
}

}  // namespace
}  // namespace pdv::vt
