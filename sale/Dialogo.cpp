// The sale dialogue: one step of a terminal's state machine per key, tick or extra step.
#include <algorithm>

#include "console/Conversao.h"
#include "console/TFTerminal.h"
#include "sale/Arquivos.h"
#include "sale/LeituraNumero.h"
#include "sale/Numeros.h"

namespace pdv {

namespace {

// Dialogue states kept in TTerminal::Estado.
enum EstadoDialogo : std::int32_t {
    Mensagem = -1,        // holds a "not found" message until a tick or a key
    TelaOperador = 10,
    CampoOperador = 11,
    TelaProduto = 20,
    CampoProduto = 21,
    TelaQuantidade = 22,
    CampoQuantidade = 23,
    TelaPeso = 24,
    CampoPeso = 25,
    TelaImprime = 90,
    CampoImprime = 91,
    FimVenda = 92,
};
constexpr std::int32_t SemRetorno = -2;

constexpr std::int32_t TicksMensagem = 3;  // a "not found" message, the end of a sale
constexpr std::int32_t TicksBalanca = 4;   // between two polls of a silent scale

const std::string MascaraBalanca(1, '\x03');  // collects a device reply up to its ETX
constexpr char CR = '\x0d';
const std::string ESC(1, '\x1b');

bool SoDigitos(std::string_view texto)
{
    return !texto.empty() && std::all_of(texto.begin(), texto.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The scale sends five digits, kilograms with three decimals: 01234 is 1.234 kg. The point
// goes after the second character and anything past the fifth is ignored.
double LeituraDoPeso(std::string_view resposta)
{
    std::string texto(resposta.substr(0, 2));
    texto += '.';
    if (resposta.size() > 2) texto += resposta.substr(2, 3);
    return LeNumeroComPonto(texto);
}

std::string LinhaDoCupom(const TItemVenda& item, char separador)
{
    std::string linha = item.Descricao.str();
    linha += " - ";
    if (item.Pesavel) {
        linha += FormataNumero("0.000 kg", item.Quantidade, separador);
        linha += " - ";
        linha += item.PesoLido.str();
    } else {
        linha += FormataNumero("0", item.Quantidade, separador);
    }
    linha += " - ";
    linha += FormataNumero("R$ 0.00", item.Preco, separador);
    linha += " - ";
    linha += FormataNumero("R$ 0.00", item.Subtotal, separador);
    return linha;
}

}  // namespace

void TFTerminal::ProcessaTerminal(TTerminal* terminal)
{
    if (!terminal) return;
    TTerminal& t = *terminal;

    // F1 asked for the operator list; cleared only after it was drawn, so a list that could
    // not be read is asked for again by the next step.
    if (t.MostraLista) {
        ListaOperadores(t);
        PosicionaCursor(t, 1, 10);
        t.MostraLista = false;
    }

    auto mensagem = [&](std::string_view primeira, std::int32_t retorno) {
        t.Valor.clear();
        LimpaTela(t);
        Envia(t, primeira);
        PosicionaCursor(t, 2, 1);
        Envia(t, "ENCONTRADO");
        t.Estado = Mensagem;
        t.EstadoRetorno = retorno;
        t.Tempo = TicksMensagem;
    };
    // States 22 to 25 work on the last item, the one whose quantity or weight is being
    // entered. The dialogue never reaches them without it; should a record get there anyway,
    // it goes back to the product screen rather than touch an item that is not there.
    if (t.Estado >= TelaQuantidade && t.Estado <= CampoPeso && t.Itens.empty()) t.Estado = TelaProduto;
    auto retira = [&]() {
        t.Itens.pop_back();
        t.Estado = TelaProduto;
    };

    switch (t.Estado) {
    case Mensagem:
        // The key that ends the hold only leads to the drawing: it is not typed anywhere.
        t.Estado = t.EstadoRetorno;
        t.EstadoRetorno = SemRetorno;
        break;

    case TelaOperador:
        LimpaTela(t);
        Envia(t, "OPERADOR:");
        PosicionaCursor(t, 2, 1);
        Envia(t, "F1-LISTA COMPLETA");
        PosicionaCursor(t, 1, 10);
        IniciaCampo(t, "****");
        t.Estado = CampoOperador;
        break;

    case CampoOperador: {
        if (!EditaCampo(t)) break;
        if (t.Valor.empty() || t.Valor == ESC) {
            t.Estado = TelaOperador;
            break;
        }
        const std::int32_t codigo = StrToInt("0" + t.Valor);
        if (BuscaOperador(codigo, t.Operador)) t.Estado = TelaProduto;
        else mensagem("OPERADOR NAO", TelaOperador);
        break;
    }

    case TelaProduto:
        LimpaTela(t);
        Envia(t, "V.TOTAL: " + FormataNumero("0.00", t.Total, SeparadorDecimal));
        PosicionaCursor(t, 2, 1);
        Envia(t, "PRODUTO: ");
        IniciaCampo(t, "99999");
        t.Estado = CampoProduto;
        break;

    case CampoProduto: {
        if (!EditaCampo(t)) break;
        if (t.Valor.empty()) {
            // Only Enter ends the sale, and only a sale with something in it.
            const bool enter = t.Tecla.size() == 1 && t.Tecla[0] == CR;
            t.Estado = enter && !t.Itens.empty() ? TelaImprime : TelaProduto;
            break;
        }
        if (t.Valor == ESC) {
            // The operator leaves: the sale is dropped.
            t.Total = 0;
            t.Operador.clear();
            LimpaLista(&t.Itens);
            t.Estado = TelaOperador;
            break;
        }
        // Converted before the lookup: a code that does not convert makes no item.
        const std::int32_t codigo = StrToInt("0" + t.Valor);
        std::string descricao;
        double preco = 0;
        bool pesavel = false;
        if (!BuscaProduto(codigo, descricao, preco, pesavel)) {
            mensagem("PRODUTO NAO", TelaProduto);
            break;
        }
        auto item = std::make_unique<TItemVenda>();
        item->Codigo = codigo;
        item->Preco = preco;
        item->Descricao = descricao;
        item->Pesavel = pesavel;
        t.Itens.push_back(std::move(item));
        if (pesavel) {
            IniciaCampo(t, MascaraBalanca);
            t.Estado = TelaPeso;
        } else {
            t.Estado = TelaQuantidade;
        }
        break;
    }

    case TelaQuantidade: {
        t.Tempo = 0;  // a countdown left from an earlier hold must not fire here
        LimpaTela(t);
        Envia(t, t.Itens.back()->Descricao.str());
        PosicionaCursor(t, 2, 1);
        Envia(t, "QTD: ");
        IniciaCampo(t, "9999999");
        t.Estado = CampoQuantidade;
        break;
    }

    case CampoQuantidade: {
        if (!EditaCampo(t)) break;
        if (t.Valor.empty()) {
            t.Estado = TelaQuantidade;
            break;
        }
        if (t.Valor == ESC) {
            retira();
            break;
        }
        // Converted first: a value that does not convert leaves the item without quantity.
        const double quantidade = TextoParaReal("0" + t.Valor, SeparadorDecimal);
        TItemVenda* item = t.Itens.back().get();
        item->Quantidade = quantidade;
        item->Subtotal = item->Preco * item->Quantidade;
        t.Total += item->Subtotal;
        t.Estado = TelaProduto;
        break;
    }

    case TelaPeso:
        LimpaTela(t);
        Envia(t, "AGUARDANDO PESO...");
        t.Valor.clear();
        SolicitaPeso(t);
        t.Estado = CampoPeso;
        t.Tempo = TicksBalanca;
        break;

    case CampoPeso: {
        if (!EditaCampo(t)) {
            // A scale that has not answered in time is asked again; a half-received reply
            // belongs to the old poll and is dropped.
            if (t.Tempo <= 0) {
                t.Valor.clear();
                SolicitaPeso(t);
                t.Tempo = TicksBalanca;
            }
            break;
        }
        if (t.Valor == ESC) {
            // The operator gives up waiting: the item goes, as ESC at the quantity does.
            retira();
            break;
        }
        // Only digits are a weight. Scales answer IIIII while unstable, NNNNN below zero and
        // SSSSS on overload, others send blanks; none of these may put the item in the sale.
        // Such a reply, like an empty one, starts the wait over with a new poll.
        const std::string_view resposta = Apara(t.Valor);
        if (!SoDigitos(resposta)) {
            IniciaCampo(t, MascaraBalanca);
            t.Tempo = TicksBalanca;
            t.Estado = TelaPeso;
            break;
        }
        TItemVenda* item = t.Itens.back().get();
        item->PesoLido = t.Valor;
        item->Quantidade = LeituraDoPeso(resposta);
        item->Subtotal = item->Preco * item->Quantidade;
        t.Total += item->Subtotal;
        t.Estado = TelaProduto;
        break;
    }

    case TelaImprime:
        LimpaTela(t);
        Envia(t, "IMPRIMIR ?");
        PosicionaCursor(t, 2, 1);
        Envia(t, "1-SIM      2-NAO");
        IniciaCampo(t, "9");
        t.Estado = CampoImprime;
        break;

    case CampoImprime:
        if (!EditaCampo(t)) break;
        if (t.Valor.empty()) {
            t.Estado = TelaImprime;
        } else if (t.Valor == ESC || t.Valor == "2") {
            t.ImprimeCupom = false;
            t.Valor.clear();
            t.Estado = FimVenda;
        } else {
            t.ImprimeCupom = true;
            t.Estado = FimVenda;
        }
        break;

    case FimVenda:
        LimpaTela(t);
        Envia(t, "VENDA FINALIZADA");
        // The pane holds one receipt at a time, also when this one goes to the printer.
        Memo1.Limpa();
        ImprimeLinha(t, "OPERADOR: " + t.Operador);
        ImprimeLinha(t, "");
        for (const auto& item : t.Itens) ImprimeLinha(t, LinhaDoCupom(*item, SeparadorDecimal));
        ReiniciaTerminal(t);
        t.Tempo = TicksMensagem;
        t.Estado = TelaOperador;
        break;

    default: break;  // not a dialogue state: only the F1 hook above
    }
}

}  // namespace pdv
