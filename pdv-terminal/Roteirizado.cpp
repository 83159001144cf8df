// Scripted mode: send a key script, wait until the server is quiet, print the screen.
#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>

#include "Programa.h"
#include "TerminalVT.h"

namespace pdv::vt {

namespace {

using Relogio = std::chrono::steady_clock;
using std::chrono::milliseconds;

class TSessao {
public:
    TSessao(int socket, TTerminalVT& terminal) : socket_(socket), terminal_(terminal) {}

    // Feeds the terminal with what the server sends until the time ate; with quieto above
    // zero, stops earlier once the server has sent nothing for that long. True when it
    // stopped on the quiet (or on the end of the connection).
    bool Recebe(Relogio::time_point ate, milliseconds quieto)
    {
        auto ultimo = Relogio::now();
        for (;;) {
            const auto agora = Relogio::now();
            auto limite = ate;
            if (quieto.count() > 0) {
                if (encerrada_ || agora >= ultimo + quieto) return true;
                limite = std::min(limite, ultimo + quieto);
            }
            if (agora >= ate || encerrada_) return false;
            const auto espera = std::chrono::ceil<milliseconds>(limite - agora).count();
            pollfd p{socket_, POLLIN, 0};
            const int n = poll(&p, 1, static_cast<int>(espera));
            if (n < 0 && errno != EINTR) encerrada_ = true;
            if (n <= 0) continue;
            char bytes[4096];
            const ssize_t lidos = recv(socket_, bytes, sizeof bytes, 0);
            if (lidos > 0) {
                terminal_.Recebe(std::string_view(bytes, static_cast<std::size_t>(lidos)));
                ultimo = Relogio::now();
            } else if (lidos == 0 || (errno != EINTR && errno != EAGAIN)) encerrada_ = true;
        }
    }

    void Envia(std::string_view bytes)
    {
        if (!encerrada_ && !EnviaTudo(socket_, bytes)) encerrada_ = true;
    }
    bool Encerrada() const { return encerrada_; }

private:
    int socket_;
    TTerminalVT& terminal_;
    bool encerrada_ = false;
};

}  // namespace

int RodaRoteiro(const TOpcoes& opcoes, const TRoteiro& roteiro, int socket, TCupom& cupom)
{
    TTerminalVT terminal(opcoes.impressora, opcoes.pesoGramas);
    terminal.DefineBalancaMuda(opcoes.balancaMuda);
    TSessao sessao(socket, terminal);
    terminal.AoEnviar = [&](std::string_view bytes) { sessao.Envia(bytes); };
    terminal.AoImprimir = [&](const std::string& linha) { cupom.Linha(linha); };

    const milliseconds quieto(opcoes.quietoMs);
    const auto limite = std::chrono::seconds(opcoes.limiteS);
    int saida = SaidaOk;
    // The first screen comes before the first key, as a person would wait for it.
    bool calou = sessao.Recebe(Relogio::now() + limite, quieto);
    bool encerradaAntes = false;  // the server left before it had every key
    for (const auto& passo : roteiro.passos) {
        terminal.Tecla(passo.bytes);
        if ((encerradaAntes = sessao.Encerrada())) break;
        if (passo.pausaMs > 0) sessao.Recebe(Relogio::now() + milliseconds(passo.pausaMs), milliseconds(0));
    }
    if (!encerradaAntes) calou = sessao.Recebe(Relogio::now() + limite, quieto);

    for (int r = 1; r <= TTela::Linhas; ++r) {
        const auto linha = terminal.Tela().Linha(r);
        std::fwrite(linha.data(), 1, linha.size(), stdout);
        std::fputc('\n', stdout);
    }
    cupom.Final(stdout);
    std::fflush(stdout);

    if (encerradaAntes) {
        std::fprintf(stderr, "pdv-terminal: o servidor encerrou a conexao antes do fim do roteiro\n");
        saida = SaidaConexaoEncerrada;
    } else if (!calou) {
        std::fprintf(stderr, "pdv-terminal: o servidor nao ficou quieto em %d s\n", opcoes.limiteS);
        saida = SaidaSemSilencio;
    }
    return saida;
}

}  // namespace pdv::vt
