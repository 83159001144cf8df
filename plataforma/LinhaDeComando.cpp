// The program's command line.
#include "plataforma/LinhaDeComando.h"

namespace pdv::plataforma {

// Walks the arguments left to right. A later copy of an option overwrites the earlier one, and the
// first mistake stops the walk with erro set. Example: {"--porta","2000","--headless"} gives porta
// "2000" and semJanela true.
std::optional<TOpcoes> LeOpcoes(const std::vector<std::string>& argumentos, std::string& erro)
{
    TOpcoes opcoes;
    for (std::size_t i = 0; i < argumentos.size(); ++i) {
        std::string nome = argumentos[i];
        std::optional<std::string> valor;
        // Only "--name=value" is split, so "--porta=2000" becomes nome "--porta" and valor "2000".
        // A word without the leading "--" or without "=" keeps its whole text as nome.
        if (const auto igual = nome.find('='); nome.starts_with("--") && igual != std::string::npos) {
            valor = nome.substr(igual + 1);
            nome.resize(igual);
        }
        // Returns the inline value if there was one. Otherwise it takes the next argument by
        // advancing i, so the loop skips that argument. At the end of the list it sets erro and
        // returns nothing.
        auto pegaValor = [&]() -> std::optional<std::string> {
            if (valor) return valor;
            if (i + 1 < argumentos.size()) return argumentos[++i];
            erro = "option '" + nome + "' needs a value";
            return std::nullopt;
        };
        // Flags refuse an inline value, so "--headless=1" falls through to the unknown-option
        // branch.
        if (nome == "--headless" && !valor) {
            opcoes.semJanela = true;
        } else if (nome == "--help" && !valor) {
            opcoes.ajuda = true;
        } else if (nome == "--version" && !valor) {
            opcoes.versao = true;
        } else if (nome == "--porta") {
            const auto texto = pegaValor();
            if (!texto) return std::nullopt;
            opcoes.porta = *texto;
        } else if (nome == "--impressao") {
            const auto texto = pegaValor();
            if (!texto) return std::nullopt;
            // The interfaces map to 0, 1 and 2 in that order. Any other text, including a
            // different case, is refused.
            if (*texto == "serial0") opcoes.impressao = 0;
            else if (*texto == "serial1") opcoes.impressao = 1;
            else if (*texto == "paralela") opcoes.impressao = 2;
            else {
                erro = "'" + *texto + "' is not a print interface: use serial0, serial1 or paralela";
                return std::nullopt;
            }
        } else {
            // Reports the argument as it was typed, with any "=value", not the split name.
            erro = "unknown option '" + argumentos[i] + "'";
            return std::nullopt;
        }
    }
    return opcoes;
}

std::string TextoAjuda()
{
    return "Usage: pdv-vt100 [--headless] [--porta N] [--impressao serial0|serial1|paralela]\n"
           "\n"
           "Point-of-sale server for VT-100 terminals on TCP. Reads Usuario.txt and Produto.txt\n"
           "from the working directory.\n"
           "\n"
           "  --headless           no window: listen at once; the console's panes go to standard\n"
           "                       output, failures to standard error; SIGINT or SIGTERM stops\n"
           "                       the server (every terminal is told) and ends the program\n"
           "  --porta N            the port to listen on (default 1001; below 1024 needs root)\n"
           "  --impressao PORTA    where receipts print on the terminals: serial0 (default),\n"
           "                       serial1 or paralela\n"
           "  --help               this text\n"
           "  --version            the program's version\n"
           "\n"
           "Without a display (no DISPLAY or WAYLAND_DISPLAY) the program runs headless.\n";
}

// PDV_VERSAO is joined to the adjacent literals, so it has to expand to a string literal.
std::string TextoVersao() { return "pdv-vt100 " PDV_VERSAO "\n"; }

}  // namespace pdv::plataforma
