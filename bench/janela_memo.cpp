// What the trace pane costs the event loop: trace lines appended to Memo1 while the window
// mirrors it, on Qt's offscreen platform. The loop that serves the tills also paints this pane,
// so a cost per line here is a cost per key for every till.
//
//   pdv-janela-memo [LINHAS]    prints microseconds per line and the process's memory
#include <QApplication>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "plataforma/Janela.h"

namespace {

long RssKb()
{
    std::ifstream status("/proc/self/status");
    std::string linha;
    while (std::getline(status, linha))
        if (linha.rfind("VmRSS:", 0) == 0) return std::atol(linha.c_str() + 6);
    return -1;
}

}  // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    pdv::plataforma::TJanela janela;
    janela.show();
    QApplication::processEvents();
    const long total = argc > 1 ? std::atol(argv[1]) : 200000;
    const long passo = total / 5;
    auto& memo = janela.Console().Nucleo().Memo1;
    std::printf("%10s %14s %12s\n", "lines", "us per line", "rss (kB)");
    for (long feitas = 0; feitas < total; feitas += passo) {
        const auto inicio = std::chrono::steady_clock::now();
        // As under load: a key's trace, then the no-input step's, each turn painted.
        for (long i = 0; i < passo; ++i) {
            memo.Adiciona(i % 2 ? std::string(1, '\0') : std::string("5"));
            if (i % 64 == 0) QApplication::processEvents();
        }
        QApplication::processEvents();
        const double us = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - inicio).count();
        std::printf("%10ld %14.2f %12ld\n", feitas + passo, us / static_cast<double>(passo), RssKb());
        std::fflush(stdout);
    }
    return 0;
}
