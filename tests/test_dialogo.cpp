// The sale dialogue as the operator meets it: screens, fields, the scale, the receipt.
#include <gtest/gtest.h>

#include "apoio/Caixa.h"
#include "console/Erro.h"

namespace pdv {
namespace {

using teste::Caixa;
using teste::PastaDeDados;
using vt::Porta;
using Linhas = std::vector<std::string>;

// F1 arrives as a single byte above 0x7F; the other keys are their plain control characters.
const std::string ESC = "\x1b", BS = "\x08", CR = "\r", STX = "\x02", ETX = "\x03", F1 = "\x80";
// Each sent block is compared in a readable form: ESC is written as \e and other control bytes as
// \xNN. Enviados uses the same form.
const std::string Poll = "\\e[?24h\\e[5i\\x05\\e[4i";  // the scale poll, readable

// A scale reply is framed as STX, the payload, then ETX.
std::string Resposta(std::string_view digitos) { return STX + std::string(digitos) + ETX; }

class Dialogo : public ::testing::Test {
protected:
    // Operators have five-digit codes in the file. Products 2 (ARROZ) and 4 (QUEIJO) carry the
    // true flag and go to the scale; 1 and 3 ask for a quantity.
    Dialogo()
    {
        dados.Escreve("Usuario.txt", "00001 MARIA SILVA\r\n00042 CAIXA NOVE\r\n01234 JOAO\r\n");
        dados.Escreve("Produto.txt", PastaDeDados::Produto(1, "CAFE", "7.50", false) +
                                         PastaDeDados::Produto(2, "ARROZ", "3.50", true) +
                                         PastaDeDados::Produto(3, "SABAO", "2.5", false) +
                                         PastaDeDados::Produto(4, "QUEIJO", "2.01", true));
    }

    // Returns "" when nothing was sent, so callers can compare without checking for empty first.
    std::string Ultimo() const { return caixa.Enviados().empty() ? "" : caixa.Enviados().back(); }
    // Logs in, enters a product code (by default 2, a weighed product) and requires the scale-wait
    // state 25.
    void EsperaPeso(std::string_view codigo = "2")
    {
        caixa.Entra();
        caixa.Le(std::string(codigo) + CR);
        ASSERT_EQ(caixa.Terminal().Estado, 25);
    }

    PastaDeDados dados;
    Caixa caixa{dados};
};

// --- Login ----------------------------------------------------------------------------

TEST_F(Dialogo, ConnectDrawsTheLoginScreen)
{
    // Connecting clears the screen, writes both login lines, and leaves the cursor at row 1,
    // column 10, just after "OPERADOR:".
    caixa.Conecta();
    EXPECT_EQ(caixa.Enviados(), (Linhas{"\\e[H\\e[J", "\\e[01;01H", "OPERADOR:", "\\e[02;01H", "F1-LISTA COMPLETA",
                                        "\\e[01;10H"}));
    EXPECT_EQ(caixa.Terminal().Estado, 11);
    // The four-character mask sets the field length, so a fourth digit completes the code.
    EXPECT_EQ(caixa.Terminal().Mascara, "****");
}

TEST_F(Dialogo, OperatorCodesThatLogIn)
{
    const struct {
        const char* teclas;
        const char* operador;
        const char* eco;
    } casos[] = {
        {"0001", "MARIA SILVA", "****"},   // the fourth digit completes without Enter
        {"1\r", "MARIA SILVA", "*"},       // "0" in front: 01 is operator 1
        {"42\r", "CAIXA NOVE", "**"},
        {"1234", "JOAO", "****"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.teclas);
        Caixa caixa(dados);
        caixa.Conecta();
        // Esquece drops the output of Conecta, so Enviados starts with the echoes of the typed
        // digits.
        caixa.Esquece();
        caixa.Le(c.teclas);
        // Each digit echoes as one "*", then the product screen is drawn.
        const std::string eco = c.eco;
        const auto enviados = caixa.Enviados();
        ASSERT_GT(enviados.size(), eco.size());
        // The first eco.size() blocks are single "*" echoes, and the next one is the screen clear
        // of the product screen.
        EXPECT_EQ(Linhas(enviados.begin(), enviados.begin() + static_cast<long>(eco.size())), Linhas(eco.size(), "*"));
        EXPECT_EQ(enviados[eco.size()], "\\e[H\\e[J");
        EXPECT_EQ(caixa.Terminal().Operador, c.operador);
        EXPECT_EQ(caixa.Terminal().Estado, 21);
        EXPECT_EQ(caixa.Linha(1), "V.TOTAL: 0.00");
        EXPECT_EQ(caixa.Linha(2), "PRODUTO:");
        EXPECT_EQ(caixa.LinhaCursor(), 2);
        EXPECT_EQ(caixa.ColunaCursor(), 10);
    }
}

TEST_F(Dialogo, EnterOrEscOnAnEmptyLoginDrawsItAgain)
{
    // On an empty field, both Enter and ESC redraw the login, keep state 11 and set no operator.
    for (const std::string& tecla : {CR, ESC}) {
        Caixa caixa(dados);
        caixa.Conecta();
        caixa.Esquece();
        caixa.Le(tecla);
        EXPECT_EQ(caixa.Enviados().front(), "\\e[H\\e[J");
        EXPECT_EQ(caixa.Linha(1), "OPERADOR:");
        EXPECT_EQ(caixa.Terminal().Estado, 11);
        EXPECT_EQ(caixa.Terminal().Operador, "");
    }
}

TEST_F(Dialogo, UnknownOperatorHoldsTheMessageThreeTicks)
{
    caixa.Conecta();
    // No operator has code 99. The message goes on two lines, with the cursor left at column 11.
    caixa.Le("99" + CR);
    EXPECT_EQ(caixa.Linha(1), "OPERADOR NAO");
    EXPECT_EQ(caixa.Linha(2), "ENCONTRADO");
    EXPECT_EQ(caixa.ColunaCursor(), 11);
    EXPECT_EQ(caixa.Terminal().Estado, 10);  // the hold has passed; the drawing waits
    // The message lasts three ticks: after two it is still shown, and the third redraws the login.
    caixa.Tick(2);
    EXPECT_EQ(caixa.Linha(1), "OPERADOR NAO");
    caixa.Tick();
    EXPECT_EQ(caixa.Linha(1), "OPERADOR:");
    EXPECT_EQ(caixa.Terminal().Estado, 11);
    caixa.Le("0001");
    EXPECT_EQ(caixa.Terminal().Operador, "MARIA SILVA");
}

TEST_F(Dialogo, KeyAfterTheMessageDrawsTheLoginAndIsNotTyped)
{
    caixa.Conecta();
    caixa.Le("99" + CR);
    // A key arriving in a later read ends the hold at once. It redraws the login and is dropped,
    // so the field stays empty at position 1.
    caixa.Le("5");
    EXPECT_EQ(caixa.Linha(1), "OPERADOR:");
    EXPECT_EQ(caixa.Terminal().Posicao, 1);
    EXPECT_EQ(caixa.Terminal().Valor, "");
    // Within one read the first key after the code takes the hold, the second draws.
    Caixa outro(dados);
    outro.Conecta();
    outro.Le("99" + CR + "56" + "001");
    EXPECT_EQ(outro.Linha(1), "OPERADOR:***");
    EXPECT_EQ(outro.Terminal().Valor, "001");
}

TEST_F(Dialogo, F1ListsOperatorsOnlyAtTheLogin)
{
    caixa.Conecta();
    // F1 lists the three operators from row 3 on, then puts the cursor back at row 1, column 10
    // and clears MostraLista.
    caixa.Le("0" + F1);
    EXPECT_EQ(caixa.Linha(3), "00001 MARIA SILVA");
    EXPECT_EQ(caixa.Linha(5), "01234 JOAO");
    EXPECT_EQ(caixa.LinhaCursor(), 1);
    EXPECT_EQ(caixa.ColunaCursor(), 10);
    EXPECT_FALSE(caixa.Terminal().MostraLista);
    EXPECT_EQ(caixa.Terminal().Valor, "0");  // F1 typed nothing into the field
    // "0" plus "001" fills the four digits, giving operator 1.
    caixa.Le("001");
    EXPECT_EQ(caixa.Terminal().Operador, "MARIA SILVA");

    // At the product code the hook only moves the cursor; the file is not even read.
    dados.Remove("Usuario.txt");
    caixa.Esquece();
    caixa.Le(F1);
    EXPECT_EQ(caixa.Enviados(), Linhas{"\\e[01;10H"});
    EXPECT_FALSE(caixa.Terminal().MostraLista);
    EXPECT_EQ(caixa.Terminal().Estado, 21);
}

// --- A sale ---------------------------------------------------------------------------

TEST_F(Dialogo, SaleWithAUnitItemAndAWeighedItem)
{
    // Entra logs in as operator 1; the receipt below shows MARIA SILVA.
    caixa.Entra();
    // Product 1 is sold by unit, so the quantity screen opens with the cursor at column 6.
    caixa.Le("1" + CR);
    EXPECT_EQ(caixa.Linha(1), "CAFE");
    EXPECT_EQ(caixa.Linha(2), "QTD:");
    EXPECT_EQ(caixa.ColunaCursor(), 6);
    // 2 x 7.50 gives the total 15.00.
    caixa.Le("2" + CR);
    EXPECT_EQ(caixa.Linha(1), "V.TOTAL: 15.00");

    caixa.Esquece();
    // Product 2 is weighed, so the scale is polled and Tempo is set to 4.
    caixa.Le("2" + CR);
    EXPECT_EQ(caixa.Linha(1), "AGUARDANDO PESO...");
    EXPECT_EQ(Ultimo(), Poll);
    EXPECT_EQ(caixa.Terminal().Tempo, 4);
    // "01234" reads as 1.234 kg, so the subtotal is 3.50 x 1.234 = 4.319. The total 19.319 is
    // shown as 19.32.
    caixa.Le(Resposta("01234"));
    const TItemVenda& arroz = *caixa.Terminal().Itens.back();
    EXPECT_EQ(arroz.Quantidade, 1.234);
    EXPECT_EQ(arroz.PesoLido, "01234");
    EXPECT_EQ(arroz.Subtotal, 3.5 * 1.234);
    EXPECT_EQ(caixa.Terminal().Total, 15 + 3.5 * 1.234);  // added exactly once
    EXPECT_EQ(caixa.Linha(1), "V.TOTAL: 19.32");

    // Enter on an empty product code, with items sold, opens the print question (state 91).
    caixa.Le(CR);
    EXPECT_EQ(caixa.Linha(1), "IMPRIMIR ?");
    EXPECT_EQ(caixa.Linha(2), "1-SIM      2-NAO");
    EXPECT_EQ(caixa.ColunaCursor(), 17);
    // "2" declines printing, so the receipt stays in Memo1. It holds the operator line, an empty
    // line, then one line per item. A weighed item adds "kg" and the raw reading.
    caixa.Le("2");
    EXPECT_EQ(caixa.Linha(1), "VENDA FINALIZADA");
    EXPECT_EQ(caixa.console.Memo1.Linhas(),
              (Linhas{"OPERADOR: MARIA SILVA", "", "CAFE - 2 - R$ 7.50 - R$ 15.00",
                      "ARROZ - 1.234 kg - 01234 - R$ 3.50 - R$ 4.32"}));
    // The sale is cleared and state 10 holds the final message for Tempo 3 ticks.
    const TTerminal& t = caixa.Terminal();
    EXPECT_TRUE(t.Itens.empty());
    EXPECT_EQ(t.Total, 0);
    EXPECT_EQ(t.Operador, "");
    EXPECT_EQ(t.Estado, 10);
    EXPECT_EQ(t.Tempo, 3);
    caixa.Tick(2);
    EXPECT_EQ(caixa.Linha(1), "VENDA FINALIZADA");
    caixa.Tick();
    EXPECT_EQ(caixa.Linha(1), "OPERADOR:");
    EXPECT_EQ(caixa.Terminal().Estado, 11);
}

TEST_F(Dialogo, KeyAfterTheSaleDrawsTheLoginAndIsNotTyped)
{
    caixa.Entra();
    // Each string goes in as its own read: CAFE, quantity 1, Enter to finish, then "2" for no
    // printing.
    caixa.Digita({"1" + CR, "1" + CR, CR, "2"});
    // One unit item: the operator line, an empty line and the item.
    EXPECT_EQ(caixa.console.Memo1.Linhas(), (Linhas{"OPERADOR: MARIA SILVA", "", "CAFE - 1 - R$ 7.50 - R$ 7.50"}));
    // The key after the final message redraws the login and is not typed into the field.
    caixa.Le("7");
    EXPECT_EQ(caixa.Linha(1), "OPERADOR:");
    EXPECT_EQ(caixa.Terminal().Posicao, 1);
    EXPECT_EQ(caixa.Terminal().Valor, "");
}

TEST_F(Dialogo, HalfCentsRoundAsAPersonExpects)
{
    caixa.Entra();
    caixa.Digita({"4" + CR, Resposta("00500")});  // 2.01 x 0.5 = 1.005
    // 1.005 cannot be held exactly in a double, yet the half cent still rounds up to 1.01.
    EXPECT_EQ(caixa.Linha(1), "V.TOTAL: 1.01");
    caixa.Digita({CR, "2"});
    EXPECT_EQ(caixa.console.Memo1.Linhas().back(), "QUEIJO - 0.500 kg - 00500 - R$ 2.01 - R$ 1.01");
}

TEST_F(Dialogo, CommaAsTheHostSeparator)
{
    // With ',' as separator, prices, totals and weights on both the screen and the receipt use a
    // comma.
    caixa.console.SeparadorDecimal = ',';
    caixa.Entra();
    caixa.Digita({"3" + CR, "3" + CR});
    EXPECT_EQ(caixa.Linha(1), "V.TOTAL: 7,50");
    caixa.Digita({"1" + CR, "2" + CR, "2" + CR, Resposta("01234"), CR, "2"});
    EXPECT_EQ(caixa.console.Memo1.Linhas(),
              (Linhas{"OPERADOR: MARIA SILVA", "", "SABAO - 3 - R$ 2,50 - R$ 7,50", "CAFE - 2 - R$ 7,50 - R$ 15,00",
                      "ARROZ - 1,234 kg - 01234 - R$ 3,50 - R$ 4,32"}));
}

// --- Products -------------------------------------------------------------------------

TEST_F(Dialogo, UnknownProductHoldsTheMessageAndMakesNoItem)
{
    caixa.Entra();
    // CAFE x1 (7.50) is sold first, then the unknown code 99 is entered.
    caixa.Digita({"1" + CR, "1" + CR, "99" + CR});
    EXPECT_EQ(caixa.Linha(1), "PRODUTO NAO");
    EXPECT_EQ(caixa.Linha(2), "ENCONTRADO");
    EXPECT_EQ(caixa.Terminal().Itens.size(), 1u);
    // Three ticks end the hold and redraw the product screen with the running total.
    caixa.Tick(3);
    EXPECT_EQ(caixa.Linha(1), "V.TOTAL: 7.50");
    EXPECT_EQ(caixa.Terminal().Estado, 21);

    // A key ends the next hold at once; its countdown is dropped by the quantity screen.
    caixa.Digita({"99" + CR, "5", "3" + CR});
    EXPECT_EQ(caixa.Linha(1), "SABAO");
    EXPECT_EQ(caixa.Terminal().Tempo, 0);
}

TEST_F(Dialogo, EnterOnAnEmptyProductCode)
{
    caixa.Entra();
    caixa.Esquece();
    caixa.Le(CR);  // nothing sold yet: the product screen again
    EXPECT_EQ(caixa.Enviados().front(), "\\e[H\\e[J");
    EXPECT_EQ(caixa.Linha(1), "V.TOTAL: 0.00");
    EXPECT_EQ(caixa.Terminal().Estado, 21);
    // With one item sold, empty Enter moves on to the print question.
    caixa.Digita({"1" + CR, "1" + CR, CR});
    EXPECT_EQ(caixa.Linha(1), "IMPRIMIR ?");
    EXPECT_EQ(caixa.Terminal().Estado, 91);
}

TEST_F(Dialogo, EscAtTheProductCodeDropsTheSale)
{
    caixa.Entra();
    caixa.Digita({"1" + CR, "2" + CR, "3" + ESC});  // after input ESC only clears the field
    EXPECT_EQ(caixa.Terminal().Estado, 21);
    EXPECT_EQ(caixa.Linha(2), "PRODUTO:");
    caixa.Le(ESC);
    EXPECT_EQ(caixa.Linha(1), "OPERADOR:");
    const TTerminal& t = caixa.Terminal();
    EXPECT_EQ(t.Estado, 11);
    EXPECT_EQ(t.Total, 0);
    EXPECT_TRUE(t.Itens.empty());
    EXPECT_EQ(t.Operador, "");
}

TEST_F(Dialogo, QuantityEnterRedrawsAndEscWithdrawsTheItem)
{
    caixa.Entra();
    // The item for product 3 is created as soon as the code is found, before any quantity is
    // typed, so there are two items.
    caixa.Digita({"1" + CR, "2" + CR, "3" + CR});
    caixa.Esquece();
    // Empty Enter at the quantity redraws the quantity screen and keeps the pending item.
    caixa.Le(CR);
    EXPECT_EQ(caixa.Enviados().front(), "\\e[H\\e[J");
    EXPECT_EQ(caixa.Linha(1), "SABAO");
    EXPECT_EQ(caixa.Terminal().Itens.size(), 2u);
    // ESC removes the pending SABAO item, and the total stays at CAFE's 15.
    caixa.Le(ESC);
    EXPECT_EQ(caixa.Linha(1), "V.TOTAL: 15.00");
    EXPECT_EQ(caixa.Terminal().Itens.size(), 1u);
    EXPECT_EQ(caixa.Terminal().Total, 15);
}

// --- The scale ------------------------------------------------------------------------

TEST_F(Dialogo, ScaleRepliesOfDigitsAreWeights)
{
    // The first two digits are kilograms and the next up to three are thousandths; further digits
    // are dropped. Surrounding whitespace is ignored for the value.
    const struct {
        const char* digitos;
        double quilos;
    } casos[] = {
        {"01234", 1.234}, {"12345", 12.345}, {"1234", 12.34}, {"123", 12.3}, {"0123456", 1.234},
        {"1", 1},         {"00000", 0},      {"\t01234 ", 1.234},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(teste::Legivel(c.digitos));
        Caixa caixa(dados);
        caixa.Entra();
        caixa.Le("2" + CR);
        caixa.Le(Resposta(c.digitos));
        ASSERT_EQ(caixa.Terminal().Itens.size(), 1u);
        const TItemVenda& item = *caixa.Terminal().Itens.back();
        EXPECT_EQ(item.Quantidade, c.quilos);
        EXPECT_EQ(item.PesoLido, c.digitos);  // as received, untrimmed
        // The total is 3.50 per kilogram times the weight read.
        EXPECT_EQ(caixa.Terminal().Total, 3.5 * c.quilos);
        EXPECT_EQ(caixa.Terminal().Estado, 21);
    }
}

// Unstable (IIIII), negative (NNNNN), overload (SSSSS), blanks or any other non-digit reply
// is not a weight: the item stays pending and the scale is asked again.
TEST_F(Dialogo, OtherScaleRepliesPollAgain)
{
    for (const char* resposta : {"", "IIIII", "NNNNN", "SSSSS", "A1234", "1A234", "     ", "-1234", "01 34", "1E3"}) {
        SCOPED_TRACE(resposta);
        Caixa caixa(dados);
        caixa.Entra();
        caixa.Le("2" + CR);
        caixa.Esquece();
        caixa.Le(Resposta(resposta));
        // A rejected reply polls again at once and restarts Tempo at 4; PesoLido stays empty.
        EXPECT_EQ(caixa.Enviados().back(), Poll);
        EXPECT_EQ(caixa.Linha(1), "AGUARDANDO PESO...");
        const TTerminal& t = caixa.Terminal();
        EXPECT_EQ(t.Estado, 25);
        EXPECT_EQ(t.Tempo, 4);
        EXPECT_EQ(t.Total, 0);
        EXPECT_EQ(t.Itens.back()->PesoLido, "");
        // The wait goes on: the next real weight is taken.
        caixa.Le(Resposta("02000"));
        EXPECT_EQ(t.Total, 7);
    }
}

TEST_F(Dialogo, SilentScaleIsPolledEveryFourTicks)
{
    EsperaPeso();
    caixa.Le(STX + "01");  // half a reply, then the scale falls silent
    caixa.Esquece();
    // Tempo counts down from 4, and the first three ticks send nothing.
    caixa.Tick(3);
    EXPECT_TRUE(caixa.Enviados().empty());
    caixa.Tick();
    EXPECT_EQ(caixa.Enviados(), Linhas{Poll});
    EXPECT_EQ(caixa.Terminal().Valor, "");  // what was collected belonged to the old poll
    // Four more ticks bring the second poll.
    caixa.Tick(4);
    EXPECT_EQ(caixa.Enviados(), (Linhas{Poll, Poll}));
    caixa.Le(Resposta("05000"));
    EXPECT_EQ(caixa.Terminal().Itens.back()->Quantidade, 5);
}

TEST_F(Dialogo, EnterDuringTheWait)
{
    EsperaPeso();
    caixa.Esquece();
    caixa.Le(CR);  // nothing collected: the wait starts over with a new poll at once
    EXPECT_EQ(caixa.Enviados().back(), Poll);
    EXPECT_EQ(caixa.Terminal().Estado, 25);
    // Enter ends a collected reply the same way ETX does.
    caixa.Le(STX + "01234" + CR);  // what was collected is the reply
    EXPECT_EQ(caixa.Terminal().Itens.back()->Quantidade, 1.234);
    EXPECT_EQ(caixa.Terminal().Estado, 21);
}

TEST_F(Dialogo, EscDuringTheWaitWithdrawsTheItem)
{
    // ESC works both before any reply byte and in the middle of a reply.
    for (const std::string& teclas : {ESC, STX + "012" + ESC}) {
        SCOPED_TRACE(teste::Legivel(teclas));
        Caixa caixa(dados);
        caixa.Entra();
        // CAFE x1 is sold, then weighed product 2 starts the wait that teclas cancels.
        caixa.Digita({"1" + CR, "1" + CR, "2" + CR, teclas});
        EXPECT_EQ(caixa.Linha(1), "V.TOTAL: 7.50");
        EXPECT_EQ(caixa.Terminal().Itens.size(), 1u);
        EXPECT_EQ(caixa.Terminal().Total, 7.5);
        EXPECT_EQ(caixa.Terminal().Estado, 21);
        // The countdown of the abandoned wait runs out without polling.
        caixa.Esquece();
        caixa.Tick(4);
        EXPECT_TRUE(caixa.Enviados().empty());
    }
}

// --- End of the sale ------------------------------------------------------------------

TEST_F(Dialogo, PrintAnswers)
{
    // Every answer except "2" and ESC turns printing on, including digits and symbols other than
    // 1.
    const struct {
        std::string tecla;
        bool impressora;
    } casos[] = {{"1", true}, {"7", true}, {"-", true}, {"/", true}, {"2", false}, {ESC, false}};
    // With the default rgSerial choice 0, every receipt line goes to Serial0.
    const std::vector<Caixa::Impresso> cupom = {
        {Porta::Serial0, "OPERADOR: MARIA SILVA"}, {Porta::Serial0, ""}, {Porta::Serial0, "CAFE - 1 - R$ 7.50 - R$ 7.50"}};
    for (const auto& c : casos) {
        SCOPED_TRACE(teste::Legivel(c.tecla));
        Caixa caixa(dados);
        caixa.Entra();
        caixa.Digita({"1" + CR, "1" + CR, CR, c.tecla});
        EXPECT_EQ(caixa.Linha(1), "VENDA FINALIZADA");
        EXPECT_EQ(caixa.Terminal().ImprimeCupom, c.impressora);
        if (c.impressora) {
            EXPECT_EQ(caixa.Impressos(), cupom);
            EXPECT_TRUE(caixa.console.Memo1.Linhas().empty());  // cleared though not used
        } else {
            EXPECT_TRUE(caixa.Impressos().empty());
            EXPECT_EQ(caixa.console.Memo1.Quantidade(), 3u);
        }
    }
}

TEST_F(Dialogo, EnterAloneAsksAgain)
{
    caixa.Entra();
    caixa.Digita({"1" + CR, "1" + CR, CR});
    caixa.Esquece();
    caixa.Le(CR);
    EXPECT_EQ(caixa.Enviados().front(), "\\e[H\\e[J");
    EXPECT_EQ(caixa.Linha(1), "IMPRIMIR ?");
    EXPECT_EQ(caixa.Terminal().Estado, 91);
    EXPECT_EQ(caixa.Terminal().Itens.size(), 1u);
}

TEST_F(Dialogo, ReceiptGoesThroughTheChosenPort)
{
    const struct {
        int item;
        Porta porta;
        const char* selecao;
    } casos[] = {{0, Porta::Serial0, "\\e[?24h"}, {1, Porta::Serial1, "\\e[?24r"}, {2, Porta::Paralela, "\\e[?24l"}};
    for (const auto& c : casos) {
        SCOPED_TRACE(c.item);
        Caixa caixa(dados);
        // The interface is chosen before the sale, and the choice decides where the receipt goes.
        caixa.console.rgSerial.DefineItemIndex(c.item);
        caixa.Entra();
        caixa.Digita({"2" + CR, Resposta("01234"), CR});
        caixa.Esquece();
        caixa.Le("1");
        // One block per line, each with its own port selection.
        const std::string selecao = c.selecao;
        // "1" is the echo of the answer key. The screen clear and the final message come next,
        // then one framed block per receipt line.
        EXPECT_EQ(caixa.Enviados(),
                  (Linhas{"1", "\\e[H\\e[J", "\\e[01;01H", "VENDA FINALIZADA", selecao + "\\e[5iOPERADOR: MARIA SILVA\\e[4i",
                          selecao + "\\e[5i\\e[4i",
                          selecao + "\\e[5iARROZ - 1.234 kg - 01234 - R$ 3.50 - R$ 4.32\\e[4i"}));
        ASSERT_EQ(caixa.Impressos().size(), 3u);
        EXPECT_EQ(caixa.Impressos()[2].porta, c.porta);
    }
    // No interface chosen: the lines go nowhere, and the sale still ends.
    Caixa caixa(dados);
    // -1 leaves no interface chosen (Nenhuma), so no port gets the lines.
    caixa.console.rgSerial.DefineItemIndex(-1);
    caixa.Entra();
    caixa.Digita({"1" + CR, "1" + CR, CR, "1"});
    EXPECT_TRUE(caixa.Impressos().empty());
    EXPECT_TRUE(caixa.console.Memo1.Linhas().empty());
    EXPECT_EQ(caixa.Terminal().Estado, 10);
}

// --- Failures -------------------------------------------------------------------------

std::string Falha(Caixa& caixa, std::string_view teclas)
{
    // Returns the TErro text, or "no failure" when Le does not throw, so both outcomes compare as
    // strings.
    try {
        caixa.Le(teclas);
    } catch (const TErro& e) {
        return e.what();
    }
    return "no failure";
}

TEST_F(Dialogo, ProductCodeThatDoesNotConvert)
{
    caixa.Entra();
    // The message shows the field converted with a "0" put in front of it.
    EXPECT_EQ(Falha(caixa, "1-" + CR + "9"), "'01-' is not a valid integer value");
    const TTerminal& t = caixa.Terminal();
    EXPECT_EQ(t.Estado, 21);
    EXPECT_EQ(t.Valor, "1-");
    EXPECT_TRUE(t.Itens.empty());
    EXPECT_EQ(caixa.Linha(2), "PRODUTO: 1-");  // the 9 after the failure was not processed
    EXPECT_EQ(Falha(caixa, CR), "'01-' is not a valid integer value");  // Enter alone repeats it
    // Backspace removes the '-', and Enter then converts "1" to CAFE.
    caixa.Digita({BS, CR});
    EXPECT_EQ(caixa.Linha(1), "CAFE");
    EXPECT_EQ(t.Itens.size(), 1u);

    Caixa outro(dados);
    outro.Entra();
    EXPECT_EQ(Falha(outro, "12/45"), "'012/45' is not a valid integer value");  // a full field
    outro.Digita({ESC, "3" + CR});
    EXPECT_EQ(outro.Linha(1), "SABAO");
}

TEST_F(Dialogo, QuantityThatDoesNotConvert)
{
    caixa.Entra();
    caixa.Le("1" + CR);
    // The quantity error uses the floating point wording. The item already exists, with quantity
    // and subtotal 0.
    EXPECT_EQ(Falha(caixa, "2-" + CR), "'02-' is not a valid floating point value");
    const TTerminal& t = caixa.Terminal();
    EXPECT_EQ(t.Estado, 23);
    EXPECT_EQ(t.Itens.size(), 1u);
    EXPECT_EQ(t.Itens.back()->Quantidade, 0);
    EXPECT_EQ(t.Itens.back()->Subtotal, 0);
    EXPECT_EQ(t.Total, 0);
    caixa.Le(ESC);  // erases the field
    EXPECT_EQ(caixa.Linha(2), "QTD:");
    caixa.Le("2" + CR);
    EXPECT_EQ(caixa.Linha(1), "V.TOTAL: 15.00");
}

TEST_F(Dialogo, MissingProductFileLeavesTheCodeToBeTriedAgain)
{
    caixa.Entra();
    dados.Remove("Produto.txt");
    // Opening the missing file throws TErro, whose text starts with "Cannot open file" and names
    // Produto.txt.
    const std::string falha = Falha(caixa, "1" + CR);
    EXPECT_EQ(falha.rfind("Cannot open file \"", 0), 0u) << falha;
    EXPECT_NE(falha.find("Produto.txt"), std::string::npos) << falha;
    EXPECT_EQ(caixa.Terminal().Estado, 21);
    EXPECT_TRUE(caixa.Terminal().Itens.empty());
    dados.Escreve("Produto.txt", PastaDeDados::Produto(1, "CAFE", "7.50", false));
    // The field still holds "1", so Enter alone tries the code again.
    caixa.Le(CR);
    EXPECT_EQ(caixa.Linha(1), "CAFE");
}

TEST_F(Dialogo, StepsOutsideTheDialogue)
{
    // A null terminal is ignored; nothing throws and the steps below go on.
    caixa.console.ProcessaTerminal(nullptr);
    caixa.Entra();
    TTerminal& t = caixa.Terminal();
    // Not a dialogue state: the step does nothing at all.
    t.Estado = 77;
    caixa.Esquece();
    caixa.Le("1" + CR);
    EXPECT_TRUE(caixa.Enviados().empty());
    EXPECT_EQ(t.Estado, 77);
    // A quantity state without its item goes back to the product screen.
    t.Estado = 23;
    // Any key in state 23 without an item gives the product screen with total 0.
    caixa.Le("3");
    EXPECT_EQ(caixa.Linha(1), "V.TOTAL: 0.00");
    EXPECT_EQ(t.Total, 0);
}

}  // namespace
}  // namespace pdv
