// Interactive mode: the local terminal becomes the till's keyboard and screen.
#include <poll.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>

#include "Programa.h"
#include "Teclado.h"
#include "TerminalVT.h"

namespace pdv::vt {

namespace {

// --- Raw mode, restored on every way out: normal return, exit(), and the fatal signals.

termios original;
// Read and written by signal handlers, hence sig_atomic_t; it makes Restaura act once per entry
// into raw mode.
volatile std::sig_atomic_t emModoCru = 0;
// Set only by the SIGWINCH handler; the main loop clears it and forces a full redraw.
volatile std::sig_atomic_t redimensionou = 0;

// Switches to the alternate screen, moves the cursor home and clears it.
constexpr char EntraTelaAlternativa[] = "\x1b[?1049h\x1b[H\x1b[2J";
// Resets attributes and shows the cursor before leaving the alternate screen, so the shell gets a
// plain cursor back.
constexpr char SaiTelaAlternativa[] = "\x1b[0m\x1b[?25h\x1b[?1049l";

// Runs inside signal handlers too: only write and tcsetattr, both async-signal-safe.
void Restaura()
{
    if (!emModoCru) return;
    // Cleared before the write, so a later atexit call after a fatal signal does nothing.
    emModoCru = 0;
    [[maybe_unused]] const auto n = write(STDOUT_FILENO, SaiTelaAlternativa, sizeof SaiTelaAlternativa - 1);
    tcsetattr(STDIN_FILENO, TCSAFLUSH, &original);
}

// SA_RESETHAND has put the default action back: raising again ends the program as the
// signal would have, after the terminal is sane.
void AoSinalFatal(int sinal)
{
    Restaura();
    std::raise(sinal);
}

void AoRedimensionar(int) { redimensionou = 1; }

void EntraModoCru()
{
    static bool registrado = false;
    // The exit hook and the handlers are installed once, however often raw mode is entered.
    if (!registrado) {
        std::atexit(Restaura);
        struct sigaction fatal{};
        fatal.sa_handler = AoSinalFatal;
        fatal.sa_flags = SA_RESETHAND;
        sigemptyset(&fatal.sa_mask);
        for (int s : {SIGTERM, SIGHUP, SIGINT, SIGQUIT, SIGABRT, SIGSEGV, SIGBUS, SIGFPE, SIGILL})
            sigaction(s, &fatal, nullptr);
        struct sigaction janela{};
        janela.sa_handler = AoRedimensionar;  // no SA_RESTART: poll returns to redraw
        sigemptyset(&janela.sa_mask);
        sigaction(SIGWINCH, &janela, nullptr);
        registrado = true;
    }
    // Saved before any change, so Restaura puts back exactly the settings found.
    tcgetattr(STDIN_FILENO, &original);
    termios cru = original;
    cru.c_iflag &= ~static_cast<tcflag_t>(BRKINT | ICRNL | INPCK | ISTRIP | IXON);
    cru.c_oflag &= ~static_cast<tcflag_t>(OPOST);
    cru.c_cflag |= CS8;
    // No ISIG: Ctrl-C and Ctrl-Z arrive as bytes, and Ctrl-C is read as our quit key.
    cru.c_lflag &= ~static_cast<tcflag_t>(ECHO | ICANON | IEXTEN | ISIG);
    cru.c_cc[VMIN] = 1;
    cru.c_cc[VTIME] = 0;
    // Set before tcsetattr, so a signal that arrives in between still restores the terminal.
    emModoCru = 1;
    tcsetattr(STDIN_FILENO, TCSAFLUSH, &cru);
    [[maybe_unused]] const auto n = write(STDOUT_FILENO, EntraTelaAlternativa, sizeof EntraTelaAlternativa - 1);
}

// --- Drawing: the 24 x 80 model and two status rows, only the rows that changed.

// The server's text is 8-bit Latin; the local terminal reads UTF-8.
std::string ParaExibir(std::string_view texto)
{
    // Bytes 0x80-0x9F have no printable Latin character and show as '?'; 0xA0-0xFF become two
    // UTF-8 bytes, for example 0xE9 gives 0xC3 0xA9.
    std::string saida;
    for (unsigned char c : texto) {
        if (c < 0x80) saida += static_cast<char>(c);
        else if (c < 0xa0) saida += '?';
        else {
            saida += static_cast<char>(0xc0 | (c >> 6));
            saida += static_cast<char>(0x80 | (c & 0x3f));
        }
    }
    return saida;
}

// Writes until every byte is out, retrying after EINTR; returns false on any other error or a
// zero-byte write.
bool EscreveTerminal(int fd, std::string_view bytes)
{
    while (!bytes.empty()) {
        const ssize_t n = write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

// Coordinates are 1-based, as the ANSI sequence expects.
std::string Cursor(int linha, int coluna) { return "\x1b[" + std::to_string(linha) + ";" + std::to_string(coluna) + "H"; }

class TDesenho {
public:
    // The status row sits just below the 24 model rows, and the footer row follows it.
    static constexpr int LinhaStatus = TTela::Linhas + 1;
    static constexpr int LinhaRodape = TTela::Linhas + 2;

    void Invalida() { limpa_ = true; }

    // status and rodape are plain ASCII; the cursor goes to (linha, coluna).
    void Desenha(const TTela& tela, const std::string& status, const std::string& rodape, int linha, int coluna)
    {
        // The cursor stays hidden while rows are rewritten and is shown again only at its final
        // place.
        std::string saida = "\x1b[?25l";
        if (limpa_) {
            saida += "\x1b[0m\x1b[H\x1b[2J";
            for (auto& f : feitas_) f = "\x01";  // matches no row
            limpa_ = false;
        }
        for (int r = 1; r <= TTela::Linhas; ++r) Linha(saida, r, ParaExibir(tela.Linha(r)));
        std::string barra = status;
        // Padding to the full width makes the reverse video cover the whole row.
        if (barra.size() < TTela::Colunas) barra.append(TTela::Colunas - barra.size(), ' ');
        Linha(saida, LinhaStatus, "\x1b[7m" + barra + "\x1b[0m");
        Linha(saida, LinhaRodape, rodape);
        saida += Cursor(linha, coluna) + "\x1b[?25h";
        EscreveTerminal(STDOUT_FILENO, saida);
    }

private:
    void Linha(std::string& saida, int r, const std::string& texto)
    {
        auto& feita = feitas_[static_cast<std::size_t>(r - 1)];
        // Unchanged rows emit nothing; for a changed row, ESC [K erases what is left of a longer
        // earlier text.
        if (feita == texto) return;
        saida += Cursor(r, 1) + texto + "\x1b[K";
        feita = texto;
    }

    // One cache entry per screen row, at index r - 1, including the status and footer rows.
    std::array<std::string, LinhaRodape> feitas_;
    bool limpa_ = true;
};

}  // namespace

int RodaInterativo(const TOpcoes& opcoes, int socket, TCupom& cupom)
{
    TTerminalVT terminal(opcoes.impressora, opcoes.pesoGramas);
    terminal.DefineBalancaMuda(opcoes.balancaMuda);
    bool encerrada = false;
    std::string aviso;
    terminal.AoEnviar = [&](std::string_view bytes) {
        // The first failed send marks the connection as ended; later output is dropped and the
        // warning stays in the footer.
        if (!encerrada && !EnviaTudo(socket, bytes)) {
            encerrada = true;
            aviso = "Conexao perdida. Tecle algo para sair.";
        }
    };
    terminal.AoImprimir = [&](const std::string& linha) { cupom.Linha(linha); };

    using Relogio = std::chrono::steady_clock;
    TTeclado teclado;
    Relogio::time_point escDesde;  // when the ESC that the keyboard holds arrived
    TDesenho desenho;
    std::optional<std::string> pesoDigitado;  // while Ctrl-P asks for a new weight

    // For example, with " Novo peso em kg: 1.5" typed, the text is 21 characters long, so the
    // cursor goes to column 22 of the status row.
    auto Desenha = [&] {
        std::string status;
        int linha = terminal.Tela().LinhaCursor();
        int coluna = terminal.Tela().ColunaCursor();
        if (pesoDigitado) {
            status = " Novo peso em kg: " + *pesoDigitado;
            linha = TDesenho::LinhaStatus;
            coluna = static_cast<int>(status.size()) + 1;
            status += "    (Enter confirma, Esc cancela)";
        } else {
            status = " Balanca: " + FormataPeso(terminal.Peso()) + " kg" + (terminal.BalancaMuda() ? " (MUDA)" : "") +
                     "   Impressora: " + NomePorta(terminal.Impressora()) + "   ^P peso ^B muda ^C sai";
        }
        std::string rodape = aviso;
        // A pending warning takes the footer's place; otherwise the footer shows the last printed
        // line.
        if (rodape.empty())
            rodape = terminal.Impressas() == 0 ? std::string("Impresso: (nada)")
                                               : "Impresso: " + ParaExibir(terminal.UltimaImpressa());
        desenho.Desenha(terminal.Tela(), status, rodape, linha, coluna);
    };

    EntraModoCru();
    Desenha();
    int saida = SaidaOk;
    bool sair = false;
    while (!sair) {
        if (redimensionou) {
            redimensionou = 0;
            desenho.Invalida();
            Desenha();
        }
        // A descriptor of -1 makes poll ignore the socket once the connection has ended.
        std::array<pollfd, 2> fds{{{STDIN_FILENO, POLLIN, 0}, {encerrada ? -1 : socket, POLLIN, 0}}};
        // The wait after an ESC counts from its arrival, however often the server wakes us.
        int espera = -1;
        // The timeout is the time left until the ESC expires, rounded up and never negative: with
        // 12.3 ms left, poll waits 13 ms.
        if (teclado.EscPendente())
            espera = static_cast<int>(std::max<long>(
                0, std::chrono::ceil<std::chrono::milliseconds>(escDesde + TTeclado::EsperaEsc - Relogio::now()).count()));
        const int n = poll(fds.data(), fds.size(), espera);
        if (n < 0) {
            // An interrupt such as SIGWINCH restarts the loop, which redraws first; any other poll
            // error ends the session.
            if (errno == EINTR) continue;
            break;
        }
        std::vector<TEvento> eventos;
        if (fds[1].revents != 0) {
            char bytes[4096];
            const ssize_t lidos = recv(socket, bytes, sizeof bytes, 0);
            if (lidos > 0) terminal.Recebe(std::string_view(bytes, static_cast<std::size_t>(lidos)));
            else if (lidos == 0 || (errno != EINTR && errno != EAGAIN)) {
                encerrada = true;
                aviso = "Conexao encerrada pelo servidor. Tecle algo para sair.";
                saida = SaidaConexaoEncerrada;
            }
        }
        if (fds[0].revents != 0) {
            char bytes[256];
            const ssize_t lidos = read(STDIN_FILENO, bytes, sizeof bytes);
            if (lidos <= 0 && !(lidos < 0 && errno == EINTR)) break;  // the local terminal is gone
            if (lidos > 0) {
                const bool escAntes = teclado.EscPendente();
                auto novos = teclado.Traduz(std::string_view(bytes, static_cast<std::size_t>(lidos)));
                eventos.insert(eventos.end(), novos.begin(), novos.end());
                // The clock restarts only for a newly held ESC; if the same ESC is still held and
                // nothing was produced, it keeps its first arrival time.
                if (teclado.EscPendente() && (!escAntes || !novos.empty())) escDesde = Relogio::now();
            }
        }
        // Once the wait has passed, Expira releases the held ESC as ordinary events.
        if (teclado.EscPendente() && Relogio::now() >= escDesde + TTeclado::EsperaEsc) {
            auto expirados = teclado.Expira();
            eventos.insert(eventos.end(), expirados.begin(), expirados.end());
        }
        std::string teclas;
        for (const auto& e : eventos) {
            // After the connection ends, any key quits, as the warning asks.
            if (encerrada || e.tipo == TEvento::Tipo::Sair) {
                sair = true;
                break;
            }
            // While a weight is being typed, keys edit the field instead of going to the server:
            // Esc cancels, Backspace erases, Enter parses, and digits, '.' or ',' are added up to
            // 8 characters.
            if (e.tipo == TEvento::Tipo::Peso) pesoDigitado = "";
            else if (e.tipo == TEvento::Tipo::BalancaMuda) terminal.DefineBalancaMuda(!terminal.BalancaMuda());
            else if (!pesoDigitado) teclas += e.byte;
            else if (e.byte == '\x1b') pesoDigitado.reset();
            else if (e.byte == '\b') {
                if (!pesoDigitado->empty()) pesoDigitado->pop_back();
            } else if (e.byte == '\r') {
                if (const auto gramas = LePeso(*pesoDigitado)) {
                    terminal.DefinePeso(*gramas);
                    aviso.clear();
                } else aviso = "Peso invalido: " + *pesoDigitado + " (kg com ate tres decimais, ate 99.999)";
                pesoDigitado.reset();
            } else if (((e.byte >= '0' && e.byte <= '9') || e.byte == '.' || e.byte == ',') && pesoDigitado->size() < 8)
                *pesoDigitado += e.byte;
        }
        // All keys from one pass go to the terminal in a single call.
        if (!teclas.empty()) terminal.Tecla(teclas);
        if (!sair) Desenha();
    }
    // The screen is restored before the receipt is written, so that output lands on the normal
    // screen.
    Restaura();
    cupom.Final(stdout);
    return saida;
}

}  // namespace pdv::vt
