// The server program as a person starts it: command line, headless mode, signals.
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "apoio/TerminalRede.h"
#include "plataforma/LinhaDeComando.h"

namespace pdv::teste {
namespace {

using vt::Porta;

// The result of one finished run through Roda: its exit code and everything it wrote on standard
// output and standard error, as text.
struct Execucao {
    int codigo = -1;
    std::string saida;
    std::string erros;
};

// Copies the test's own environment and removes the three variables that point Qt at a display, so
// the program finds no screen even on a desktop machine. It also sets PDV_TIQUE_MS to 20 in the
// copy.
QProcessEnvironment AmbienteSemTela()
{
    QProcessEnvironment ambiente = QProcessEnvironment::systemEnvironment();
    for (const char* nome : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) ambiente.remove(nome);
    ambiente.insert("PDV_TIQUE_MS", "20");
    return ambiente;
}

// Starts the program with the given arguments and blocks for up to 10 seconds until it ends. A
// timeout is recorded as a test failure, but the exit code and the output read so far are still
// returned.
Execucao Roda(const QStringList& argumentos)
{
    QProcess processo;
    processo.setProcessEnvironment(AmbienteSemTela());
    processo.start(PDV_PROGRAMA, argumentos);
    EXPECT_TRUE(processo.waitForFinished(10000));
    return {processo.exitCode(), processo.readAllStandardOutput().toStdString(),
            processo.readAllStandardError().toStdString()};
}

// One command-line case: the suffix of the test name, the arguments, the expected exit code and a
// text that must appear in the output.
struct Caso {
    const char* nome;
    QStringList argumentos;
    int codigo;
    const char* saida;  // a text the standard output or error holds
};

class Linha : public ::testing::TestWithParam<Caso> {};

TEST_P(Linha, AnswersAndEnds)
{
    const Execucao e = Roda(GetParam().argumentos);
    EXPECT_EQ(e.codigo, GetParam().codigo);
    // Both streams are joined before the search, so a case passes whichever stream the program
    // used for its message. On failure, both streams are printed.
    EXPECT_NE((e.saida + e.erros).find(GetParam().saida), std::string::npos) << e.saida << e.erros;
}

// Options the parser rejects itself end with code 2. A port that is not a number ends with code 1
// and the integer-conversion message. The last lambda turns each nome into the test name.
INSTANTIATE_TEST_SUITE_P(
    Opcoes, Linha,
    ::testing::Values(Caso{"Ajuda", {"--help"}, 0, "Usage: pdv-vt100 [--headless] [--porta N]"},
                      Caso{"Versao", {"--version"}, 0, "pdv-vt100 0.1.0"},
                      Caso{"Desconhecida", {"--porto", "2001"}, 2, "unknown option '--porto'"},
                      Caso{"InterfaceRuim", {"--impressao", "usb"}, 2, "'usb' is not a print interface"},
                      Caso{"SemValor", {"--headless", "--porta"}, 2, "option '--porta' needs a value"},
                      Caso{"PortaRuim", {"--headless", "--porta", "abc"}, 1, "'abc' is not a valid integer value."}),
    [](const auto& info) { return info.param.nome; });

// Both spellings are accepted: --opcao valor and --opcao=valor. The port stays text, serial1 maps
// to 1 and paralela to 2, and semJanela is set only when --headless is given.
TEST(LinhaDeComando, ReadsEveryOptionInBothSpellings)
{
    std::string erro;
    auto opcoes = plataforma::LeOpcoes({"--headless", "--porta=2001", "--impressao", "serial1"}, erro);
    ASSERT_TRUE(opcoes) << erro;
    EXPECT_TRUE(opcoes->semJanela);
    EXPECT_EQ(opcoes->porta, "2001");
    EXPECT_EQ(opcoes->impressao, 1);
    opcoes = plataforma::LeOpcoes({"--porta", "2002", "--impressao=paralela"}, erro);
    ASSERT_TRUE(opcoes) << erro;
    EXPECT_FALSE(opcoes->semJanela);
    EXPECT_EQ(opcoes->porta, "2002");
    EXPECT_EQ(opcoes->impressao, 2);
}

// The program running headless in the sample shop folder.
class Servidor {
public:
    // Starts the program at once with the sample folder PDV_EXEMPLO as its working directory, so
    // relative data file names resolve there. It does not wait for the program to listen; callers
    // do that with EsperaSaida.
    explicit Servidor(QStringList argumentos, QProcessEnvironment ambiente = AmbienteSemTela())
    {
        processo.setProcessEnvironment(ambiente);
        processo.setWorkingDirectory(PDV_EXEMPLO);
        processo.start(PDV_PROGRAMA, argumentos);
    }
    // Kills a program that is still running, so a failed assertion never leaves it holding the
    // port. A program that has already ended is left alone.
    ~Servidor()
    {
        if (processo.state() != QProcess::NotRunning) {
            processo.kill();
            processo.waitForFinished(5000);
        }
    }
    // On each check, reads whatever both streams hold and appends it to saida and erros. The
    // search covers all of saida, not just the new part, so a later call can match text that an
    // earlier call already read.
    bool EsperaSaida(const std::string& texto, int ms = 5000)
    {
        return Espera([&] {
            saida += processo.readAllStandardOutput().toStdString();
            erros += processo.readAllStandardError().toStdString();
            return saida.find(texto) != std::string::npos;
        }, ms);
    }
    // Sends the signal through kill() to the child's pid, so a test can choose SIGINT as well as
    // SIGTERM.
    void Sinal(int sinal) { ::kill(static_cast<pid_t>(processo.processId()), sinal); }
    bool EsperaFim() { return Espera([&] { return processo.state() == QProcess::NotRunning; }, 10000); }

    QProcess processo;
    std::string saida;
    std::string erros;
};

class SemJanela : public ::testing::TestWithParam<int> {};

TEST_P(SemJanela, ServesAndStopsOnTheSignalGreetingEveryTill)
{
    const int porta = PortaLivre();
    Servidor servidor({"--headless", "--porta", QString::number(porta), "--impressao", "paralela"});
    // The listening line shows the server is ready before any till connects. If it never appears,
    // the server's standard error is printed.
    ASSERT_TRUE(servidor.EsperaSaida("Escutando na porta " + std::to_string(porta))) << servidor.erros;

    // Each till connects from its own loopback address, and the server logs that address when it
    // greets the till.
    TTerminalRede t("127.0.0.2", porta);
    ASSERT_TRUE(t.EsperaLinha(1, "OPERADOR:"));
    EXPECT_TRUE(servidor.EsperaSaida("Terminal conectado: 127.0.0.2\n"));
    // A sale against the sample files, its receipt on the parallel port.
    t.Digita("42\r");
    ASSERT_TRUE(t.EsperaLinha(2, "PRODUTO:"));
    t.Digita("1\r");
    ASSERT_TRUE(t.EsperaLinha(1, "ARROZ TIPO 1 5KG"));
    t.Digita("2\r");
    // The total is 2 items at 22.90 each: 2 × 22.90 = 45.80.
    ASSERT_TRUE(t.EsperaLinha(1, "V.TOTAL: 45.80"));
    t.Digita("\r");
    ASSERT_TRUE(t.EsperaLinha(1, "IMPRIMIR ?"));
    t.Digita("1");
    ASSERT_TRUE(t.EsperaLinha(1, "VENDA FINALIZADA"));
    // The parallel port must hold three lines: the operator, a blank line and one item line with
    // its quantity, unit price and total.
    EXPECT_EQ(t.Impressos(Porta::Paralela),
              (std::vector<std::string>{"OPERADOR: CAIXA NOVE", "", "ARROZ TIPO 1 5KG - 2 - R$ 22.90 - R$ 45.80"}));
    EXPECT_TRUE(servidor.EsperaSaida("Simulador limpo\n"));

    // A second till is still at its first prompt when the signal arrives, so shutdown must reach
    // an idle till as well as one that has just sold.
    TTerminalRede outro("127.0.0.3", porta);
    ASSERT_TRUE(outro.EsperaLinha(1, "OPERADOR:"));
    servidor.Sinal(GetParam());
    for (TTerminalRede* terminal : {&t, &outro}) {
        ASSERT_TRUE(terminal->EsperaFim());
        EXPECT_EQ(terminal->Linha(1), "SERVIDOR DESCONECTADO");
    }
    ASSERT_TRUE(servidor.EsperaFim());
    // A stop caused by the signal must count as a normal exit with code 0.
    EXPECT_EQ(servidor.processo.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(servidor.processo.exitCode(), 0);
    // An empty text matches on the first check, so this call only collects the last output into
    // saida and erros.
    servidor.EsperaSaida("");
    EXPECT_NE(servidor.saida.find("Lista de terminais limpa\n"), std::string::npos) << servidor.saida;
    // Shutdown clears the terminal list without a disconnect message for each terminal, and
    // nothing may reach standard error.
    EXPECT_EQ(servidor.saida.find("Terminal desconectado"), std::string::npos) << servidor.saida;
    EXPECT_EQ(servidor.erros, "");
}

INSTANTIATE_TEST_SUITE_P(Sinais, SemJanela, ::testing::Values(SIGTERM, SIGINT),
                         [](const auto& info) { return info.param == SIGTERM ? "SIGTERM" : "SIGINT"; });

TEST(Programa, HostLocalesDecimalSeparatorReachesTheTerminal)
{
    // A Brazilian locale built for this test alone, when the machine has the tools for it.
    QTemporaryDir locais;
    const QString fonte = "/usr/share/i18n/locales/pt_BR";
    // localedef builds the pt_BR locale in a temporary folder, and LOCPATH then points there, so
    // the machine's own locales are not touched. The test is skipped when the locale source or the
    // tool is missing.
    if (!QFile::exists(fonte) || QProcess::execute("localedef", {"-i", fonte, "-f", "UTF-8", locais.filePath("pt_BR.UTF-8")}) != 0)
        GTEST_SKIP() << "no pt_BR locale source or localedef on this machine";
    QProcessEnvironment ambiente = AmbienteSemTela();
    ambiente.insert("LOCPATH", locais.path());
    ambiente.insert("LC_ALL", "pt_BR.UTF-8");
    const int porta = PortaLivre();
    Servidor servidor({"--headless", "--porta", QString::number(porta)}, ambiente);
    ASSERT_TRUE(servidor.EsperaSaida("Escutando na porta")) << servidor.erros;
    TTerminalRede t("127.0.0.2", porta);
    ASSERT_TRUE(t.EsperaLinha(1, "OPERADOR:"));
    t.Digita("42\r");
    // Operator 42 with no item yet shows a zero total in the locale's own format: 0,00 rather than
    // 0.00.
    ASSERT_TRUE(t.EsperaLinha(1, "V.TOTAL: 0,00"));
    t.Peso = "01500";
    t.Digita("103\r");  // weighed: the scale's reply keeps its "." whatever the locale
    ASSERT_TRUE(t.EsperaLinha(1, "V.TOTAL: 10,49"));  // 6.99 x 1.5 = 10.485
}

// Without --headless and with no display variables, the program writes a "no display" notice on
// standard error and still serves tills.
TEST(Programa, WithoutADisplaySaysSoAndRunsHeadless)
{
    const int porta = PortaLivre();
    Servidor servidor({"--porta", QString::number(porta)});
    ASSERT_TRUE(servidor.EsperaSaida("Escutando na porta " + std::to_string(porta)));
    EXPECT_NE(servidor.erros.find("no display"), std::string::npos) << servidor.erros;
    TTerminalRede t("127.0.0.2", porta);
    EXPECT_TRUE(t.EsperaLinha(1, "OPERADOR:"));
    servidor.Sinal(SIGTERM);
    ASSERT_TRUE(servidor.EsperaFim());
    EXPECT_EQ(servidor.processo.exitCode(), 0);
}

TEST(Programa, HeadlessOnABusyPortSaysWhyAndFails)
{
    const int porta = PortaLivre();
    // The test holds the port with a listening socket of its own, so the program's bind fails. The
    // socket is closed only after the run has ended.
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<std::uint16_t>(porta));
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    ASSERT_EQ(::listen(fd, 1), 0);
    const Execucao e = Roda({"--headless", "--porta", QString::number(porta)});
    ::close(fd);
    // The bind failure ends the run with code 1 and one line on standard error: the system's text,
    // its number and the call that failed.
    EXPECT_EQ(e.codigo, 1);
    EXPECT_EQ(e.erros, "Windows socket error: Address already in use (98), on API 'bind'\n");
}

}  // namespace
}  // namespace pdv::teste
