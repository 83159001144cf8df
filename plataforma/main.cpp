// pdv-vt100: the console window, or the same console headless.
#include <QApplication>
#include <QCoreApplication>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "plataforma/Console.h"
#include "plataforma/Cp1252.h"
#include "plataforma/Janela.h"
#include "plataforma/LinhaDeComando.h"
#include "plataforma/SemJanela.h"
#include "plataforma/Sinais.h"

using namespace pdv::plataforma;

namespace {

bool TemTela()
{
    for (const char* nome : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        if (const char* valor = std::getenv(nome); valor && *valor) return true;
    return false;
}

// The host's decimal separator goes to the core as a setting; the C library's own number
// reading stays in the "C" locale, since the data files and the scale always use ".".
char LeSeparadorDoLocal()
{
    std::setlocale(LC_ALL, "");
    const char separador = TConsole::SeparadorDoLocal();
    std::setlocale(LC_NUMERIC, "C");
    return separador;
}

void AplicaOpcoes(const TOpcoes& opcoes, pdv::TFTerminal& nucleo)
{
    if (opcoes.porta) nucleo.edPorta = *opcoes.porta;
    if (opcoes.impressao) nucleo.rgSerial.DefineItemIndex(*opcoes.impressao);
}

int ComJanela(int argc, char** argv, const TOpcoes& opcoes)
{
    QApplication app(argc, argv);
    QGuiApplication::setApplicationDisplayName(QString::fromUtf8(TituloAplicacao));
    // The exit greets the terminals first and ends the loop itself once that is sent.
    QGuiApplication::setQuitOnLastWindowClosed(false);
    const char separador = LeSeparadorDoLocal();

    TJanela janela;
    TConsole& console = janela.Console();
    console.Nucleo().SeparadorDecimal = separador;
    if (opcoes.porta) janela.edPorta->setText(TextoVisivel(*opcoes.porta));
    AplicaOpcoes(opcoes, console.Nucleo());

    TSinaisDeSaida sinais;
    QObject::connect(&sinais, &TSinaisDeSaida::Pedido, &janela, &QWidget::close);
    QObject::connect(&console, &TConsole::Encerrado, &app, &QCoreApplication::quit);
    janela.show();
    return app.exec();
}

int SemTela(int argc, char** argv, const TOpcoes& opcoes)
{
    QCoreApplication app(argc, argv);
    const char separador = LeSeparadorDoLocal();

    TConsole console;
    TPaineisTexto paineis(console.Nucleo(), stdout);
    console.Nucleo().SeparadorDecimal = separador;
    AplicaOpcoes(opcoes, console.Nucleo());

    TSinaisDeSaida sinais;
    QObject::connect(&sinais, &TSinaisDeSaida::Pedido, &console, &TConsole::Sai);
    QObject::connect(&console, &TConsole::Encerrado, &app, &QCoreApplication::quit);

    console.Conecta();
    if (!console.Servidor().Ativo()) {
        // Nobody can press the button again here: show why (queued) and give up.
        QCoreApplication::processEvents();
        return EXIT_FAILURE;
    }
    std::printf("Escutando na porta %d\n", console.Servidor().Porta());
    std::fflush(stdout);
    return app.exec();
}

}  // namespace

int main(int argc, char** argv)
{
    std::vector<std::string> argumentos(argv + 1, argv + argc);
    std::string erro;
    const auto opcoes = LeOpcoes(argumentos, erro);
    if (!opcoes) {
        std::fprintf(stderr, "pdv-vt100: %s\nTry 'pdv-vt100 --help'.\n", erro.c_str());
        return 2;
    }
    if (opcoes->ajuda) {
        std::fputs(TextoAjuda().c_str(), stdout);
        return EXIT_SUCCESS;
    }
    if (opcoes->versao) {
        std::fputs(TextoVersao().c_str(), stdout);
        return EXIT_SUCCESS;
    }
    if (opcoes->semJanela) return SemTela(argc, argv, *opcoes);
    if (!TemTela()) {
        std::fputs("pdv-vt100: no display (DISPLAY and WAYLAND_DISPLAY are not set): running headless\n", stderr);
        return SemTela(argc, argv, *opcoes);
    }
    return ComJanela(argc, argv, *opcoes);
}
