// Operator and product files: line splitting, fixed columns, price reading, the F1 list and
// the failure of a file that cannot be opened.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <random>

#include "apoio/Fakes.h"
#include "console/Erro.h"
#include "console/TFTerminal.h"
#include "sale/Arquivos.h"
#include "sale/LeituraNumero.h"

namespace pdv {
namespace {

namespace fs = std::filesystem;
using teste::Legivel;
using Envios = std::vector<std::string>;

// Reads the longest prefix that forms a number with "." as the decimal point and an optional
// exponent. A leading blank or letter gives 0, a comma ends the number, and an exponent marker
// with no digits after it is left unread, so "2e+" gives 2. Underflow gives 0, and overflow gives
// infinity with the number's sign.
TEST(LeNumeroComPonto, ReadsTheLongestValidPrefix)
{
    const struct {
        const char* texto;
        double valor;
    } casos[] = {
        {"", 0},         {".", 0},         {"-", 0},          {"+.", 0},         {"abc", 0},
        {" 1", 0},       {"e5", 0},        {"12.90", 12.9},   {"12,90", 12},     {"12a", 12},
        {"12 3", 12},    {"1.5x", 1.5},    {"-3a", -3},       {"+7", 7},         {".5", 0.5},
        {"5.", 5},       {"-.25", -0.25},  {"1.2.3", 1.2},    {"2e", 2},         {"2e+", 2},
        {"2e3", 2000},   {"2E+2x", 200},   {"1.5e-1", 0.15},  {"01.234", 1.234}, {"1A.234", 1},
        {"A1.234", 0},   {"0.1", 0.1},     {"1e-400", 0},     {"00042.00", 42},
    };
    for (const auto& c : casos) EXPECT_DOUBLE_EQ(LeNumeroComPonto(c.texto), c.valor) << '"' << c.texto << '"';
    EXPECT_EQ(LeNumeroComPonto("1e400"), std::numeric_limits<double>::infinity());
    EXPECT_EQ(LeNumeroComPonto("-1e400"), -std::numeric_limits<double>::infinity());
    // Only the given bytes are read: a view into a longer text stops at its own end.
    EXPECT_DOUBLE_EQ(LeNumeroComPonto(std::string_view("12.345", 4)), 12.3);
}

// Collects every line that TLinhas yields, each as its own string.
std::vector<std::string> Linhas(std::string_view texto)
{
    std::vector<std::string> linhas;
    TLinhas leitor(texto);
    std::string_view linha;
    while (leitor.Proxima(linha)) linhas.emplace_back(linha);
    return linhas;
}

// CR LF counts as one line end, and a lone CR or LF as one each. A final line end adds no empty
// line after it, and empty input yields no lines at all.
TEST(TLinhas, SplitsAtEveryKindOfLineEnd)
{
    using L = std::vector<std::string>;
    const struct {
        const char* texto;
        L linhas;
    } casos[] = {
        {"", {}},
        {"A", {"A"}},
        {"A\n", {"A"}},
        {"A\r\n", {"A"}},
        {"A\r", {"A"}},
        {"\n", {""}},
        {"\r\n", {""}},
        {"A\nB", {"A", "B"}},
        {"A\r\nB\rC\nD", {"A", "B", "C", "D"}},
        {"A\n\nB\n", {"A", "", "B"}},
        {"A\r\rB", {"A", "", "B"}},
        {"A\r\n\r\nB", {"A", "", "B"}},
        {"A\n\rB", {"A", "", "B"}},      // LF then CR is two ends, not one
        {"A\r\r\n", {"A", ""}},
        {"A\n\n", {"A", ""}},
        {"\n\nA", {"", "", "A"}},
        {" A \t", {" A \t"}},            // lines are not trimmed here
    };
    for (const auto& c : casos) EXPECT_EQ(Linhas(c.texto), c.linhas) << Legivel(c.texto);
}

// The code's line as plainly defined: the first line, split as above, that begins with it.
std::optional<std::string_view> LinhaDoCodigoReferencia(std::string_view texto, std::string_view codigo)
{
    // Returns a view into texto itself, so the test can compare pointers as well as lengths.
    TLinhas leitor(texto);
    std::string_view linha;
    while (leitor.Proxima(linha))
        if (linha.starts_with(codigo)) return linha;
    return std::nullopt;
}

// LinhaDoCodigo must return the very same line as the reference: the same starting address and the
// same size, not merely an equal line found elsewhere in the text.
TEST(LinhaDoCodigo, AgreesWithLineByLineSearchOnRandomTexts)
{
    // Few symbols, so that codes, line ends of every kind and near-misses meet often; 0x8A and
    // 0x8D differ from LF and CR only in the high bit, 0x05 and TAB are other control bytes.
    const char simbolos[] = {'0', '1', '0', '1', '\r', '\n', ' ', '\t', '\x05', '\x8a', '\x8d'};
    // A fixed seed makes every run draw the same texts, so a failure repeats.
    std::mt19937 gerador(20240611);
    // simbolo draws from the first quantos entries. With 4 it gives only '0' and '1'; with 6 it
    // adds CR and LF.
    auto simbolo = [&](std::size_t quantos) { return simbolos[gerador() % quantos]; };
    // Texts long enough to span several of the search's blocks, and short ones.
    for (int caso = 0; caso < 5000; ++caso) {
        // Odd-numbered cases are under 40 bytes long, and even-numbered cases are under 600.
        std::string texto(gerador() % (caso % 2 ? 40 : 600), ' ');
        for (char& c : texto) c = simbolo(sizeof simbolos);
        std::string codigo(1 + gerador() % 5, ' ');
        for (char& c : codigo) c = simbolo(caso % 10 == 0 ? 6 : 4);  // now and then a line end
        const auto esperado = LinhaDoCodigoReferencia(texto, codigo);
        const auto achado = LinhaDoCodigo(texto, codigo);
        ASSERT_EQ(achado.has_value(), esperado.has_value()) << Legivel(texto) << " / " << Legivel(codigo);
        if (esperado) {
            EXPECT_EQ(achado->data(), esperado->data()) << Legivel(texto) << " / " << Legivel(codigo);
            EXPECT_EQ(achado->size(), esperado->size()) << Legivel(texto) << " / " << Legivel(codigo);
        }
    }
}

// Columns count from 1 and include both ends, so columns 3 to 5 of "0123456789" give "234". A
// range past the end is cut short, a single argument reads to the end of the line, and a start
// past the end gives an empty result.
TEST(Colunas, CutsFixedColumnsOfShortLines)
{
    EXPECT_EQ(Colunas("0123456789", 3, 5), "234");
    EXPECT_EQ(Colunas("0123456789", 9, 20), "89");
    EXPECT_EQ(Colunas("0123456789", 10), "9");
    EXPECT_EQ(Colunas("0123456789", 11), "");
    EXPECT_EQ(Colunas("", 1, 5), "");
}

TEST(Apara, RemovesBlanksAndControlCharactersOnly)
{
    // The 13 bytes include a NUL and a 0x1F byte; both are trimmed like blanks, while the blank
    // between A and B stays.
    EXPECT_EQ(Apara(std::string_view(" \t\r\x01 A B \0\x1f ", 13)), "A B");
    EXPECT_EQ(Apara("\xe7\xe3o"), "\xe7\xe3o");  // 8-bit letters are text, not blanks
    EXPECT_EQ(Apara("   "), "");
}

// Codes are zero-padded to five digits, and longer codes are kept whole.
TEST(TextoDoCodigo, PadsToAtLeastFiveDigits)
{
    EXPECT_EQ(TextoDoCodigo(0), "00000");
    EXPECT_EQ(TextoDoCodigo(42), "00042");
    EXPECT_EQ(TextoDoCodigo(99999), "99999");
    EXPECT_EQ(TextoDoCodigo(123456), "123456");
    EXPECT_EQ(TextoDoCodigo(2147483647), "2147483647");
}

TEST(LeArquivo, ReadsAFileWhoseSizeIsNotKnownBeforehand)
{
    // The system reports 0 bytes for this file, so the read has to grow its buffer.
    const char* caminho = "/proc/version";
    if (!fs::exists(caminho) || fs::file_size(caminho) != 0) GTEST_SKIP() << "no /proc/version of size 0";
    std::ifstream arquivo(caminho, std::ios::binary);
    const std::string esperado{std::istreambuf_iterator<char>(arquivo), std::istreambuf_iterator<char>()};
    ASSERT_GT(esperado.size(), 1u);
    EXPECT_EQ(LeArquivo(caminho).Texto(), esperado);
}

// A console whose data files live in a fresh temporary folder.
class Arquivos : public ::testing::Test {
protected:
    Arquivos()
    {
        std::string modelo = (fs::temp_directory_path() / "pdv-arquivos-XXXXXX").string();
        if (!mkdtemp(modelo.data())) throw std::runtime_error("mkdtemp failed");
        pasta = modelo;
        console.PastaDados = pasta.string();
        terminal = &console.ObtemTerminal("127.0.0.1");
        terminal->Cliente = &conexao;
    }
    // Removes the folder and everything in it, ignoring any error.
    ~Arquivos() override
    {
        std::error_code erro;
        fs::remove_all(pasta, erro);
    }

    void Escreve(const std::string& nome, std::string_view bytes)
    {
        std::ofstream arquivo(pasta / nome, std::ios::binary | std::ios::trunc);
        arquivo.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        ASSERT_TRUE(arquivo.good());
    }

    // A product line in its fixed columns; the price is given as its eight columns stand.
    static std::string Produto(std::string_view codigo, std::string_view descricao, std::string_view preco,
                               std::string_view resto)
    {
        std::string linha(codigo);
        linha += ' ';
        linha += descricao;
        linha.resize(26, ' ');
        linha += ' ';
        linha += preco;
        linha += ' ';
        linha += resto;
        return linha;
    }

    // The expected failure text: the full path of the file, in quotes, followed by the system's
    // message for the error number.
    std::string MensagemDeAbertura(const std::string& nome, int causa) const
    {
        return "Cannot open file \"" + (pasta / nome).string() + "\". " + std::strerror(causa);
    }

    // Shows each send through Legivel, where the expected escape sequences appear as \e.
    Envios Enviados() const
    {
        Envios legiveis;
        for (const auto& e : conexao.envios) legiveis.push_back(Legivel(e));
        return legiveis;
    }

    fs::path pasta;
    TFTerminal console;
    teste::FakeConexao conexao;
    TTerminal* terminal = nullptr;
};

// The description is trimmed, and its 8-bit letters are kept. The mark means weighed only when its
// trimmed text is exactly 1: " 1 " and "1\t" are weighed, while "1 KG" and "S" are not. A comma
// ends the price, so "12,90" reads as 12.
TEST_F(Arquivos, ProductLinesReadByFixedColumns)
{
    const struct {
        std::string linha;
        const char* descricao;
        double preco;
        bool pesavel;
    } casos[] = {
        {Produto("00123", "ARROZ TIPO 1 5KG", "   12.90", "0"), "ARROZ TIPO 1 5KG", 12.9, false},
        {Produto("00456", "QUEIJO PRATO", "   39.90", "1"), "QUEIJO PRATO", 39.9, true},
        {"00007 FEIJAO PRETO          4.5", "FEIJAO PRETO", 4.5, false},  // 30 characters
        {"00008 SAL", "SAL", 0, false},
        {"00009", "", 0, false},
        {Produto("00010", "UMA DESCRICAO DE 20C", "   12,90", "0"), "UMA DESCRICAO DE 20C", 12, false},
        {Produto("00011", "VAZIO", "        ", "0"), "VAZIO", 0, false},
        {Produto("00012", "PONTO", "       .", "0"), "PONTO", 0, false},
        {Produto("00013", "A ESQUERDA", "12.90   ", "0"), "A ESQUERDA", 12.9, false},
        {Produto("00014", "A DIREITA", "   12.90", "0"), "A DIREITA", 12.9, false},
        {Produto("00015", "PREFIXOS", "    1.5x", "0"), "PREFIXOS", 1.5, false},
        {Produto("00016", "NEGATIVO", "     -3a", "0"), "NEGATIVO", -3, false},
        {Produto("00017", "PESO COM BRANCOS", "    9.99", " 1 "), "PESO COM BRANCOS", 9.99, true},
        {Produto("00018", "PESO COM TAB", "    9.99", "1\t"), "PESO COM TAB", 9.99, true},
        {Produto("00019", "QUILO", "    9.99", "1 KG"), "QUILO", 9.99, false},
        {Produto("00020", "SIM", "    9.99", "S"), "SIM", 9.99, false},
        {Produto("00021", "SEM MARCA", "    9.99", ""), "SEM MARCA", 9.99, false},
        {Produto("00022", "  A\xc7\xda" "CAR  ", "    4.00", "0"), "A\xc7\xda" "CAR", 4, false},
        // The price columns end at 35: a wider price is cut, not read on into the mark.
        {Produto("00023", "LARGO", "123456789", "1"), "LARGO", 12345678, true},
    };
    std::string arquivo;
    for (const auto& c : casos) arquivo += c.linha + "\r\n";
    Escreve("Produto.txt", arquivo);

    // Each case is looked up by the code in its first five columns. The outputs start at values
    // unlike the expected ones, so an output the lookup fails to set is caught.
    for (const auto& c : casos) {
        const std::int32_t codigo = std::atoi(c.linha.substr(0, 5).c_str());
        std::string descricao = "antes";
        double preco = -1;
        bool pesavel = !c.pesavel;
        ASSERT_TRUE(console.BuscaProduto(codigo, descricao, preco, pesavel)) << c.linha;
        EXPECT_EQ(descricao, c.descricao) << c.linha;
        EXPECT_DOUBLE_EQ(preco, c.preco) << c.linha;
        EXPECT_EQ(pesavel, c.pesavel) << c.linha;
    }
}

TEST_F(Arquivos, CodeIsFoundOnlyInColumnsOneToFive)
{
    // Earlier lines hold 00042 in a price and in a description; only the line that starts
    // with it is product 42.
    Escreve("Produto.txt", Produto("00001", "LEITE", "00042.00", "0") + "\n" +
                               Produto("00002", "CAIXA 00042", "    1.00", "0") + "\n" +
                               " " + Produto("00042", "RECUADO", "    2.00", "0") + "\n" +
                               Produto("00042", "CAFE", "    8.50", "1") + "\n" +
                               Produto("00042", "REPETIDO", "    9.00", "0") + "\n");
    std::string descricao;
    double preco = 0;
    bool pesavel = false;
    ASSERT_TRUE(console.BuscaProduto(42, descricao, preco, pesavel));
    // The first line that starts with 00042 wins over the later REPETIDO line.
    EXPECT_EQ(descricao, "CAFE");
    EXPECT_DOUBLE_EQ(preco, 8.5);
    EXPECT_TRUE(pesavel);

    // A code that stands only inside other lines is not found, and the outputs stay.
    Escreve("Produto.txt", Produto("00001", "CAIXA 00077", "00077.00", "0") + "\n");
    descricao = "mantida";
    preco = 3;
    pesavel = true;
    // When nothing is found, the lookup returns false and leaves every output as it was.
    EXPECT_FALSE(console.BuscaProduto(77, descricao, preco, pesavel));
    EXPECT_EQ(descricao, "mantida");
    EXPECT_DOUBLE_EQ(preco, 3);
    EXPECT_TRUE(pesavel);

    // Operators follow the same rule: 00042 inside the first line is ignored.
    Escreve("Usuario.txt", "00001 OPERADOR 00042\n00042 CAIXA NOVE\n");
    std::string operador;
    ASSERT_TRUE(console.BuscaOperador(42, operador));
    EXPECT_EQ(operador, "CAIXA NOVE");
}

TEST_F(Arquivos, OperatorNameIsTheTrimmedRestOfTheLine)
{
    Escreve("Usuario.txt", "00042 CAIXA NOVE\n00007\n00008CAIXA COLADA\n00009 \t  NOME  COM  BRANCOS \t\n"
                           "12345 SEIS DIGITOS\n123456 SETE\n");
    const struct {
        std::int32_t codigo;
        const char* nome;
    } casos[] = {
        {42, "CAIXA NOVE"},     {7, ""},          {8, "CAIXA COLADA"}, {9, "NOME  COM  BRANCOS"},
        {12345, "SEIS DIGITOS"}, {123456, "6 SETE"},  // the name starts at column 6 whatever the code
    };
    for (const auto& c : casos) {
        std::string operador = "antes";
        ASSERT_TRUE(console.BuscaOperador(c.codigo, operador)) << c.codigo;
        EXPECT_EQ(operador, c.nome) << c.codigo;
    }
    std::string operador = "mantido";
    EXPECT_FALSE(console.BuscaOperador(4, operador));
    // Code 0 is padded to 00000, and no line starts with it.
    EXPECT_FALSE(console.BuscaOperador(0, operador));
    EXPECT_EQ(operador, "mantido");

    Escreve("Usuario.txt", "");
    EXPECT_FALSE(console.BuscaOperador(42, operador));
    EXPECT_EQ(operador, "mantido");
}

TEST_F(Arquivos, EveryKindOfLineEndSeparatesOperators)
{
    // The blank line between TRES and QUATRO matches no code, and CINCO is read although its line
    // has no end.
    Escreve("Usuario.txt", "00001 UM\r\n00002 DOIS\r00003 TRES\n\n00004 QUATRO\r\r\n00005 CINCO");
    const char* nomes[] = {"UM", "DOIS", "TRES", "QUATRO", "CINCO"};
    for (int codigo = 1; codigo <= 5; ++codigo) {
        std::string operador;
        ASSERT_TRUE(console.BuscaOperador(codigo, operador)) << codigo;
        EXPECT_EQ(operador, nomes[codigo - 1]);
    }
}

// The file is read again at each lookup, so a rewritten file takes effect at once.
TEST_F(Arquivos, EditedFileCountsFromTheNextLookup)
{
    Escreve("Usuario.txt", "00001 ANTIGO\n");
    std::string operador;
    ASSERT_TRUE(console.BuscaOperador(1, operador));
    EXPECT_EQ(operador, "ANTIGO");
    Escreve("Usuario.txt", "00001 NOVO\n00002 OUTRO\n");
    ASSERT_TRUE(console.BuscaOperador(1, operador));
    EXPECT_EQ(operador, "NOVO");
    ASSERT_TRUE(console.BuscaOperador(2, operador));
}

// A missing file throws TErro with the full path and the system's text, and leaves every output
// untouched. Once the file is written, the same console finds the product.
TEST_F(Arquivos, MissingFileFailsWithItsFullPathThenWorksOnceAdded)
{
    std::string descricao = "mantida";
    double preco = 3;
    bool pesavel = true;
    try {
        console.BuscaProduto(123, descricao, preco, pesavel);
        FAIL() << "no failure";
    } catch (const TErro& erro) {
        EXPECT_EQ(erro.what(), MensagemDeAbertura("Produto.txt", ENOENT));
    }
    EXPECT_EQ(descricao, "mantida");
    EXPECT_DOUBLE_EQ(preco, 3);
    EXPECT_TRUE(pesavel);

    std::string operador = "mantido";
    try {
        console.BuscaOperador(1, operador);
        FAIL() << "no failure";
    } catch (const TErro& erro) {
        EXPECT_EQ(erro.what(), MensagemDeAbertura("Usuario.txt", ENOENT));
    }
    EXPECT_EQ(operador, "mantido");

    Escreve("Produto.txt", Produto("00123", "ARROZ TIPO 1 5KG", "   12.90", "0") + "\n");
    ASSERT_TRUE(console.BuscaProduto(123, descricao, preco, pesavel));
    EXPECT_EQ(descricao, "ARROZ TIPO 1 5KG");
}

// The message still names the file by the absolute path built from pasta, with the trailing ./
// gone.
TEST_F(Arquivos, RelativeFolderIsShownAsAFullPath)
{
    // Reached through a relative path, the message still names the file from the root.
    console.PastaDados = fs::relative(pasta).string() + "/./";
    ASSERT_TRUE(fs::path(console.PastaDados).is_relative());
    std::string operador;
    try {
        console.BuscaOperador(1, operador);
        FAIL() << "no failure";
    } catch (const TErro& erro) {
        EXPECT_EQ(erro.what(), MensagemDeAbertura("Usuario.txt", ENOENT));
    }
}

// Opening a folder must fail with EISDIR rather than read as an empty file.
TEST_F(Arquivos, FolderInPlaceOfTheFileFailsInsteadOfReadingEmpty)
{
    fs::create_directory(pasta / "Produto.txt");
    std::string descricao;
    double preco = 0;
    bool pesavel = false;
    try {
        console.BuscaProduto(1, descricao, preco, pesavel);
        FAIL() << "no failure";
    } catch (const TErro& erro) {
        EXPECT_EQ(erro.what(), MensagemDeAbertura("Produto.txt", EISDIR));
    }
}

// In state 11, lines go to rows 3 onward, each after a cursor move with a two-digit row, so five
// lines take rows 03 to 07. An empty file sends nothing. Lines are trimmed, and a lone CR
// separates the long line from 00005.
TEST_F(Arquivos, F1ListShowsTheFirstFiveLinesTrimmedFromRow3)
{
    terminal->Estado = 11;
    Escreve("Usuario.txt", "");
    console.ListaOperadores(*terminal);
    EXPECT_TRUE(conexao.envios.empty());

    Escreve("Usuario.txt", "00001 UM\r\n00002 DOIS\r\n");
    console.ListaOperadores(*terminal);
    EXPECT_EQ(Enviados(), (Envios{"\\e[03;01H", "00001 UM", "\\e[04;01H", "00002 DOIS"}));

    // Blank lines still take their row (only the cursor moves there); a long line goes
    // whole; lines after the fifth are not shown.
    conexao.Esquece();
    const std::string longa = "00003 " + std::string(90, 'X');
    Escreve("Usuario.txt", "  00001 UM  \n\n \t \n" + longa + "\r00005 CINCO\n00006 SEIS\n");
    console.ListaOperadores(*terminal);
    EXPECT_EQ(Enviados(), (Envios{"\\e[03;01H", "00001 UM", "\\e[04;01H", "\\e[05;01H", "\\e[06;01H", longa,
                                  "\\e[07;01H", "00005 CINCO"}));
}

// Only state 11 lists operators; in the other states the file is not opened. In state 11 the
// failure comes before any output.
TEST_F(Arquivos, F1ListOutsideState11DoesNotOpenTheFile)
{
    // No "Usuario.txt" exists: opening it would fail, so no failure proves it stayed shut.
    for (std::int32_t estado : {0, 10, 12, 20, 21, -1}) {
        terminal->Estado = estado;
        EXPECT_NO_THROW(console.ListaOperadores(*terminal)) << estado;
    }
    EXPECT_TRUE(conexao.envios.empty());

    terminal->Estado = 11;
    try {
        console.ListaOperadores(*terminal);
        FAIL() << "no failure";
    } catch (const TErro& erro) {
        EXPECT_EQ(erro.what(), MensagemDeAbertura("Usuario.txt", ENOENT));
    }
    EXPECT_TRUE(conexao.envios.empty());  // failed before any output
}

}  // namespace
}  // namespace pdv
