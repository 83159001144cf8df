// Terminal records: one per address, found and released by identity, reset mid-sale.
#include <gtest/gtest.h>

#include "apoio/Fakes.h"
#include "console/TFTerminal.h"

namespace pdv {
namespace {

// Builds an item with only its code set, owned by a unique_ptr as the item lists expect.
std::unique_ptr<TItemVenda> Item(std::int32_t codigo)
{
    auto item = std::make_unique<TItemVenda>();
    item->Codigo = codigo;
    return item;
}

// Records are matched on the whole address, so neither a prefix nor a longer address matches.
// ObtemTerminal returns the existing record for a repeated address. LocalizaTerminal never creates
// one, so the count stays 2.
TEST(Registro, OneRecordPerExactAddress)
{
    TFTerminal console;
    EXPECT_EQ(console.LocalizaTerminal("10.0.0.1"), nullptr);

    TTerminal& a = console.ObtemTerminal("10.0.0.1");
    TTerminal& b = console.ObtemTerminal("10.0.0.1");
    TTerminal& c = console.ObtemTerminal("10.0.0.12");  // the first is a prefix of it
    EXPECT_EQ(&a, &b);
    EXPECT_NE(&a, &c);
    EXPECT_EQ(console.ListaTerminais.size(), 2u);
    EXPECT_EQ(console.LocalizaTerminal("10.0.0.1"), &a);
    EXPECT_EQ(console.LocalizaTerminal("10.0.0.12"), &c);
    EXPECT_EQ(console.LocalizaTerminal("10.0.0"), nullptr);
    EXPECT_EQ(console.ListaTerminais.size(), 2u);
}

TEST(Registro, NewRecordIsClear)
{
    TFTerminal console;
    const TTerminal& t = console.ObtemTerminal("192.168.0.9");
    EXPECT_EQ(t.Endereco, "192.168.0.9");
    EXPECT_TRUE(t.Itens.empty());
    EXPECT_EQ(t.Total, 0);
    EXPECT_EQ(t.Operador, "");
    EXPECT_EQ(t.Tecla, "");
    EXPECT_EQ(t.Estado, 0);
    EXPECT_EQ(t.EstadoRetorno, 0);
    EXPECT_FALSE(t.ImprimeCupom);
    EXPECT_FALSE(t.MostraLista);
    EXPECT_FALSE(t.Editando);
    EXPECT_EQ(t.Cliente, nullptr);
}

// LiberaTerminal removes the record it is given by pointer, even with items and a connection
// attached, and sends nothing. A later ObtemTerminal for that address gives a clean record. Null
// arguments to LiberaTerminal and to both LimpaLista overloads change nothing.
TEST(Registro, ReleaseByIdentityThenANewRecordForTheSameAddress)
{
    TFTerminal console;
    teste::FakeConexao conexao;
    TTerminal& t = console.ObtemTerminal("10.0.0.1");
    console.ObtemTerminal("10.0.0.2");
    t.Cliente = &conexao;
    t.Itens.push_back(Item(1));

    console.LiberaTerminal(&t);
    EXPECT_EQ(console.LocalizaTerminal("10.0.0.1"), nullptr);
    ASSERT_EQ(console.ListaTerminais.size(), 1u);
    EXPECT_EQ(console.ListaTerminais[0]->Endereco, "10.0.0.2");
    EXPECT_TRUE(conexao.envios.empty());  // the terminal is told nothing

    TTerminal& novo = console.ObtemTerminal("10.0.0.1");
    EXPECT_TRUE(novo.Itens.empty());
    EXPECT_EQ(novo.Cliente, nullptr);

    console.LiberaTerminal(nullptr);
    console.LimpaLista(static_cast<TListaItens*>(nullptr));
    console.LimpaLista(static_cast<TListaTerminais*>(nullptr));
    EXPECT_EQ(console.ListaTerminais.size(), 2u);
}

// The reset sends the record back to state 10 with EstadoRetorno -2. It drops the sale and the
// operator and zeroes Tempo and Posicao. It keeps the connection, both flags, the last key and the
// field's value and mask.
TEST(Registro, ReiniciaTerminalInTheMiddleOfASale)
{
    TFTerminal console;
    teste::FakeConexao conexao;
    TTerminal& t = console.ObtemTerminal("10.0.0.1");
    t.Cliente = &conexao;
    for (int i = 1; i <= 3; ++i) t.Itens.push_back(Item(i));
    t.Total = 42.5;
    t.Operador = "CAIXA NOVE";
    t.Estado = 23;
    t.EstadoRetorno = 20;
    t.Tempo = 3;
    t.Posicao = 4;
    t.Editando = true;
    t.ImprimeCupom = true;
    t.MostraLista = true;
    t.Tecla = "7";
    t.Valor = "12";
    t.Mascara = "9999999";

    console.ReiniciaTerminal(t);
    EXPECT_TRUE(t.Itens.empty());
    EXPECT_EQ(t.Total, 0);
    EXPECT_EQ(t.Operador, "");
    EXPECT_EQ(t.Estado, 10);
    EXPECT_EQ(t.EstadoRetorno, -2);
    EXPECT_EQ(t.Tempo, 0);
    EXPECT_EQ(t.Posicao, 0);
    EXPECT_FALSE(t.Editando);
    // What the reset leaves alone.
    EXPECT_EQ(t.Endereco, "10.0.0.1");
    EXPECT_EQ(t.Cliente, &conexao);
    EXPECT_TRUE(t.ImprimeCupom);
    EXPECT_TRUE(t.MostraLista);
    EXPECT_EQ(t.Tecla, "7");
    EXPECT_EQ(t.Valor, "12");
    EXPECT_EQ(t.Mascara, "9999999");
}

// LimpaLista empties a list and leaves it usable. On ListaTerminais it removes every record, so
// the next ObtemTerminal creates a new one and the count is 1.
TEST(Registro, LimpaListaLeavesAnEmptyUsableList)
{
    TFTerminal console;
    TListaItens itens;
    console.LimpaLista(&itens);
    EXPECT_TRUE(itens.empty());
    itens.push_back(Item(5));
    itens.push_back(Item(6));
    console.LimpaLista(&itens);
    EXPECT_TRUE(itens.empty());
    itens.push_back(Item(7));
    EXPECT_EQ(itens.size(), 1u);

    console.ObtemTerminal("a").Itens.push_back(Item(1));
    console.ObtemTerminal("b");
    console.LimpaLista(&console.ListaTerminais);
    EXPECT_TRUE(console.ListaTerminais.empty());
    console.ObtemTerminal("a");
    EXPECT_EQ(console.ListaTerminais.size(), 1u);
}

// Descricao and PesoLido keep at most 255 bytes of whatever is assigned. A shorter value is stored
// whole and compares equal to its text.
TEST(ItemVenda, DescriptionAndWeightAreCutAt255Bytes)
{
    TItemVenda item;
    item.Descricao = std::string(300, 'D');
    item.PesoLido = std::string(256, '1');
    EXPECT_EQ(item.Descricao.str().size(), 255u);
    EXPECT_EQ(item.PesoLido.str(), std::string(255, '1'));
    item.Descricao = "CAFE";
    EXPECT_EQ(item.Descricao, "CAFE");
}

}  // namespace
}  // namespace pdv
