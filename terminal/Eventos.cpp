// Connection events and the one-second tick: they decide when dialogue steps run.
#include <algorithm>
#include <unordered_set>

#include "console/Servidor.h"
#include "console/TFTerminal.h"
#include "terminal/Conexao.h"

namespace pdv {

void TFTerminal::servidorClientConnect(TConexao& conexao)
{
    lstConexao.Adiciona(conexao.EnderecoRemoto());
    TTerminal& terminal = ObtemTerminal(conexao.EnderecoRemoto());
    conexao.Dados = &terminal;
    terminal.Cliente = &conexao;
    conexoesDoTerminal_[&terminal].push_back(&conexao);
    ReiniciaTerminal(terminal);
    ProcessaTerminal(&terminal);
}

void TFTerminal::servidorClientRead(TConexao& conexao, std::string_view recebido)
{
    std::string teclas(recebido);
    for (char& c : teclas)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    TTerminal* terminal = conexao.Dados;
    if (!terminal) return;  // bytes of a connection without a record are dropped
    for (char c : teclas) {
        terminal->Tecla.assign(1, c);
        ProcessaTerminal(terminal);
    }
    // One more step lets a state that only draws pass on to its input state at once.
    terminal->Tecla = SemTecla;
    ProcessaTerminal(terminal);
}

void TFTerminal::servidorClientDisconnect(TConexao& conexao)
{
    if (TTerminal* terminal = conexao.Dados) {
        conexao.Dados = nullptr;
        auto& conexoes = conexoesDoTerminal_[terminal];
        std::erase(conexoes, &conexao);
        if (conexoes.empty()) {
            conexoesDoTerminal_.erase(terminal);
            LiberaTerminal(terminal);
        } else if (terminal->Cliente == &conexao) {
            terminal->Cliente = conexoes.back();  // the newest connection still open
        }
    }
    lstConexao.RemovePrimeiraIgual(conexao.EnderecoRemoto());
}

void TFTerminal::Timer1Timer()
{
    if (!servidor) return;
    const int n = servidor->QuantidadeConexoes();
    std::unordered_set<const TTerminal*> vistos;  // shared records count down once per tick
    for (int i = 0; i < n && i < servidor->QuantidadeConexoes(); ++i) {
        TTerminal* terminal = servidor->Conexao(i)->Dados;
        if (!terminal) continue;
        if (auto it = conexoesDoTerminal_.find(terminal); it != conexoesDoTerminal_.end() && it->second.size() > 1)
            if (!vistos.insert(terminal).second) continue;
        if (terminal->Tempo > 0 && --terminal->Tempo == 0) ProcessaTerminal(terminal);
    }
}

void TFTerminal::SoltaTerminal(TTerminal* terminal)
{
    if (!terminal) return;
    if (auto it = conexoesDoTerminal_.find(terminal); it != conexoesDoTerminal_.end()) {
        for (TConexao* conexao : it->second) conexao->Dados = nullptr;
        conexoesDoTerminal_.erase(it);
    }
    LiberaTerminal(terminal);
}

}  // namespace pdv
