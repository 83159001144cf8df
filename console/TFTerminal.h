// The console object: the state the terminal logic touches and every operation on it.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "console/ListaTexto.h"
#include "terminal/TTerminal.h"

namespace pdv {

class TConexao;
class TServidor;

// One instance per server. The window (or the headless runner) owns it, feeds it events and
// mirrors its panes; nothing here knows of sockets, clocks or widgets. The operations are
// implemented by role: console/ (state, server control), terminal/ (records, events),
// termio/ (output, field editor), sale/ (dialogue, data files).
class TFTerminal {
public:
    TFTerminal();
    ~TFTerminal();
    TFTerminal(const TFTerminal&) = delete;
    TFTerminal& operator=(const TFTerminal&) = delete;

    // --- Console state -------------------------------------------------------------------
    TListaTexto Memo1;         // simulator pane: unprinted receipts and the key trace
    TEscolhaInterface rgSerial;  // print interface: 0 serial 0, 1 serial 1, 2 parallel
    TListaTexto lstConexao;    // peer address of each connected terminal
    TListaTerminais ListaTerminais;  // the registry, at most one record per address

    // The host's decimal separator for shown numbers and the typed quantity. The program
    // reads it from the locale at start; tests set it directly.
    char SeparadorDecimal = '.';

    // --- Terminal records ----------------------------------------------------------------
    TTerminal* LocalizaTerminal(std::string_view endereco) const;
    TTerminal& ObtemTerminal(std::string_view endereco);
    void LiberaTerminal(TTerminal* terminal);
    void LimpaLista(TListaItens* lista);
    void LimpaLista(TListaTerminais* lista);
    void ReiniciaTerminal(TTerminal& terminal);

    // --- Terminal output -----------------------------------------------------------------
    void Envia(TTerminal& terminal, std::string_view texto);
    void PosicionaCursor(TTerminal& terminal, std::uint8_t linha, std::uint8_t coluna);
    void LimpaTela(TTerminal& terminal);
    void SolicitaPeso(TTerminal& terminal);
    void ImprimeLinha(TTerminal& terminal, std::string_view texto);

    // --- Masked field editor -------------------------------------------------------------
    void IniciaCampo(TTerminal& terminal, std::string_view mascara);
    bool EditaCampo(TTerminal& terminal);  // true when the field has just completed
    void AlinhaDecimal(TTerminal& terminal);

    // --- Operator and product files ------------------------------------------------------
    // Folder that holds "Usuario.txt" and "Produto.txt"; empty means the working directory.
    std::string PastaDados;
    bool BuscaOperador(std::int32_t codigo, std::string& operador);
    bool BuscaProduto(std::int32_t codigo, std::string& descricao, double& preco, bool& pesavel);
    void ListaOperadores(TTerminal& terminal);

    // --- Sale dialogue -------------------------------------------------------------------
    void ProcessaTerminal(TTerminal* terminal);  // one step; nothing when given none

    // --- Connection events and tick ------------------------------------------------------
    void servidorClientConnect(TConexao& conexao);
    void servidorClientRead(TConexao& conexao, std::string_view recebido);
    void servidorClientDisconnect(TConexao& conexao);
    void Timer1Timer();

    // --- Server control ------------------------------------------------------------------
    TServidor* servidor = nullptr;  // the listening socket, owned by the platform
    std::string edPorta = "1001";   // the port text as typed on the console
    // The connect action: picture index (0 start, 1 listening) and hint.
    struct TAcao {
        int ImageIndex = 0;
        std::string Hint = "Conectar";
    };
    TAcao actConecta;
    std::function<void()> AoMudarAcao;  // the window refreshes the connect button

    void FormCreate();
    void FormDestroy();
    void actConectaExecute();
    void IniciaServidor();
    void ParaServidor();

private:
    void AvisaAcao();
    // Releases a record once and clears every connection's reference to it.
    void SoltaTerminal(TTerminal* terminal);

    // Connections bound to each record, in order of binding. Two connections from one address
    // share a record, which stays until the last of them ends.
    std::unordered_map<const TTerminal*, std::vector<TConexao*>> conexoesDoTerminal_;
};

}  // namespace pdv
