// Starting and stopping the listening server, and the console's creation and destruction.
#include "console/Conversao.h"
#include "console/Erro.h"
#include "console/Servidor.h"
#include "console/TFTerminal.h"
#include "terminal/Conexao.h"

namespace pdv {

void TFTerminal::AvisaAcao()
{
    if (AoMudarAcao) AoMudarAcao();
}

void TFTerminal::FormCreate() { LimpaLista(&ListaTerminais); }

void TFTerminal::FormDestroy()
{
    // Every way out greets the connected terminals first.
    ParaServidor();
    LimpaLista(&ListaTerminais);
    conexoesDoTerminal_.clear();
}

void TFTerminal::actConectaExecute()
{
    if (servidor && servidor->Ativo()) ParaServidor();
    else IniciaServidor();
}

void TFTerminal::IniciaServidor()
{
    const std::int32_t porta = StrToInt(edPorta);
    if (porta < 1 || porta > 65535)
        throw TErro("'" + edPorta + "' is not a valid port number: use a number from 1 to 65535");
    if (servidor) servidor->DefinePorta(porta);
    actConecta = {1, "Desconectar"};
    AvisaAcao();
    // A failing open leaves the button as "Desconectar": the next press tries again.
    if (servidor) servidor->Abre();
}

void TFTerminal::ParaServidor()
{
    const int n = servidor ? servidor->QuantidadeConexoes() : 0;
    for (int i = n - 1; i >= 0; --i) {  // the most recent connection first
        TConexao* conexao = servidor->Conexao(i);
        TTerminal* terminal = conexao->Dados;
        if (!terminal) continue;  // a record shared with a newer connection was greeted there
        LimpaTela(*terminal);
        Envia(*terminal, "SERVIDOR DESCONECTADO");
        SoltaTerminal(terminal);
    }
    // Closing drops the connections without disconnect events, so their rows go now.
    lstConexao.Limpa();
    actConecta = {0, "Conectar"};
    AvisaAcao();
    if (servidor) servidor->Fecha();
}

}  // namespace pdv
