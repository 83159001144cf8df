// Key scripts and the command line of pdv-terminal.
#include "Roteiro.h"

#include <charconv>

#include "TerminalVT.h"

namespace pdv::vt {

namespace {

// Accepts only when the whole text is one decimal number within [minimo, maximo]. "12a", "" and
// values that overflow int all give nullopt, and from_chars takes a leading minus, so "-5" reaches
// the range check.
std::optional<int> LeInteiro(std::string_view texto, int minimo, int maximo)
{
    int valor = 0;
    const auto [fim, ec] = std::from_chars(texto.data(), texto.data() + texto.size(), valor);
    if (texto.empty() || ec != std::errc{} || fim != texto.data() + texto.size()) return std::nullopt;
    if (valor < minimo || valor > maximo) return std::nullopt;
    return valor;
}

int Hexa(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

// The defaults shown in parentheses are those of TOpcoes, and the exit statuses match
// CodigoDeSaida.
const char* const Uso =
    "uso: pdv-terminal [HOST] [PORTA] [opcoes]\n"
    "  HOST e PORTA do servidor (localhost 1001)\n"
    "  --peso KG                peso na balanca da serial 0, ex. 1.234 (0.000)\n"
    "  --balanca-muda           a balanca nao responde\n"
    "  --impressora PORTA       serial0, serial1 ou paralela (serial0)\n"
    "  --cupom ARQUIVO          acrescenta cada linha impressa ao arquivo; - = saida padrao\n"
    "  --origem ENDERECO        endereco local de onde conectar, ex. 127.0.0.2\n"
    "  --teclas TEXTO           envia as teclas em vez do teclado e mostra a tela final;\n"
    "                           \\r Enter, \\e Esc, \\b BS, \\F1 F1, \\xHH um byte, \\\\ barra,\n"
    "                           \\pN pausa de N ms (\\pN; se uma tecla numerica segue)\n"
    "  --quieto MS              com --teclas: fim quando o servidor cala por MS ms (500)\n"
    "  --limite S               com --teclas: desiste de esperar apos S segundos (30)\n"
    "Teclas locais: Ctrl-P muda o peso, Ctrl-B balanca muda ou nao, Ctrl-C sai.\n"
    "Saida: 0 bem, 1 sem conexao, 2 uso errado, 3 o servidor nao ficou quieto,\n"
    "       4 o servidor encerrou a conexao.\n";

// Keys go into the last step, and each \pN sets that step's pause and opens a new one. For
// "12\p300;5\r", "1" and "2" fill step one, \p reads 300 and stops at ";", step one gets 300 ms, i
// lands on ";" so the loop skips it, and "5" and CR form step two. On an error erro is set and the
// steps read so far are returned.
TRoteiro LeRoteiro(std::string_view texto)
{
    TRoteiro r;
    r.passos.emplace_back();
    for (std::size_t i = 0; i < texto.size(); ++i) {
        const char c = texto[i];
        if (c != '\\') {
            r.passos.back().bytes += c;
            continue;
        }
        // A lone backslash at the end has nothing to escape.
        if (++i == texto.size()) {
            r.erro = "barra invertida no fim do roteiro";
            return r;
        }
        switch (texto[i]) {
        case 'r': r.passos.back().bytes += '\r'; break;
        case 'n': r.passos.back().bytes += '\n'; break;
        case 't': r.passos.back().bytes += '\t'; break;
        case 'e': r.passos.back().bytes += '\x1b'; break;
        case 'b': r.passos.back().bytes += '\b'; break;
        case '\\': r.passos.back().bytes += '\\'; break;
        case 'F':
            // substr clamps at the end, so "\F" as the last two characters compares only "F" and
            // fails; on success ++i skips the "1".
            if (texto.substr(i, 2) != "F1") {
                r.erro = "so existe a tecla de funcao \\F1";
                return r;
            }
            r.passos.back().bytes += '\x80';
            ++i;
            break;
        case 'x': {
            // Each digit is bounds-checked before it is read; "\x1b" gives 1*16 + 11 = 27, and i
            // then moves past both digits.
            const int alto = i + 1 < texto.size() ? Hexa(texto[i + 1]) : -1;
            const int baixo = i + 2 < texto.size() ? Hexa(texto[i + 2]) : -1;
            if (alto < 0 || baixo < 0) {
                r.erro = "\\x pede dois algarismos hexadecimais";
                return r;
            }
            r.passos.back().bytes += static_cast<char>(alto * 16 + baixo);
            i += 2;
            break;
        }
        case 'p': {
            std::size_t fim = i + 1;
            while (fim < texto.size() && texto[fim] >= '0' && texto[fim] <= '9') ++fim;
            // No digits at all gives an empty text, which LeInteiro rejects, so "\p" with no
            // number is an error.
            const auto ms = LeInteiro(texto.substr(i + 1, fim - i - 1), 0, 600000);
            if (!ms) {
                r.erro = "\\p pede a pausa em milissegundos, ate 600000";
                return r;
            }
            r.passos.back().pausaMs += *ms;
            // The line below leaves i so that the loop's ++i lands on the first key after the
            // number or after its ";". Without ";", "\p3005" reads as one pause of 3005 ms.
            r.passos.emplace_back();
            // A ";" right after the number ends it, so that a digit key can follow a pause.
            i = fim < texto.size() && texto[fim] == ';' ? fim : fim - 1;
            break;
        }
        default:
            r.erro = std::string("escape desconhecido: \\") + texto[i];
            return r;
        }
    }
    // A script ending in a pause leaves a fresh empty step, dropped here; an empty script gives no
    // steps at all.
    if (r.passos.back() == TPasso{}) r.passos.pop_back();
    return r;
}

// Porta::Nenhuma and any value outside the enum fall through to "nenhuma".
std::string NomePorta(Porta porta)
{
    switch (porta) {
    case Porta::Serial0: return "serial0";
    case Porta::Serial1: return "serial1";
    case Porta::Paralela: return "paralela";
    case Porta::Nenhuma: break;
    }
    return "nenhuma";
}

// Stops at the first error and returns the options read so far with erro set. An option takes its
// value as "--name=value" or as the next argument. The first positional is the host and the second
// the port, checked as 1 to 65535 but kept as text.
TOpcoes LeOpcoes(const std::vector<std::string>& argumentos)
{
    TOpcoes o;
    int posicionais = 0;
    for (std::size_t i = 0; i < argumentos.size(); ++i) {
        std::string nome = argumentos[i];
        std::optional<std::string> valor;
        // Only "--" names are split at "=", so "-h=1" ends up as an unknown option.
        if (nome.rfind("--", 0) == 0) {
            if (const auto igual = nome.find('='); igual != std::string::npos) {
                valor = nome.substr(igual + 1);
                nome.erase(igual);
            }
        }
        auto Valor = [&]() -> std::optional<std::string> {
            if (valor) return valor;
            // Takes the next argument whatever it is: "--cupom --teclas" makes "--teclas" the
            // receipt file.
            if (i + 1 < argumentos.size()) return argumentos[++i];
            o.erro = nome + " pede um valor";
            return std::nullopt;
        };
        if (nome == "-h" || nome == "--ajuda" || nome == "--help") {
            o.ajuda = true;
        } else if (nome == "--balanca-muda") {
            o.balancaMuda = true;
        } else if (nome == "--peso") {
            const auto v = Valor();
            if (!v) return o;
            const auto gramas = LePeso(*v);
            if (!gramas) {
                o.erro = "peso invalido: " + *v + " (kg com ate tres decimais, ate 99.999)";
                return o;
            }
            o.pesoGramas = *gramas;
        } else if (nome == "--impressora") {
            const auto v = Valor();
            if (!v) return o;
            if (*v == "serial0") o.impressora = Porta::Serial0;
            else if (*v == "serial1") o.impressora = Porta::Serial1;
            else if (*v == "paralela") o.impressora = Porta::Paralela;
            else {
                o.erro = "impressora invalida: " + *v + " (serial0, serial1 ou paralela)";
                return o;
            }
        } else if (nome == "--cupom") {
            // Valor sets erro when no argument is left, and cupom then stays empty.
            if (!(o.cupom = Valor())) return o;
        } else if (nome == "--teclas") {
            if (!(o.teclas = Valor())) return o;
        } else if (nome == "--origem") {
            const auto v = Valor();
            if (!v) return o;
            o.origem = *v;
        } else if (nome == "--quieto" || nome == "--limite") {
            const auto v = Valor();
            if (!v) return o;
            const bool quieto = nome == "--quieto";
            // --quieto allows 1 to 600000 ms and --limite 1 to 86400 s; zero is rejected for both.
            const auto n = LeInteiro(*v, 1, quieto ? 600000 : 86400);
            if (!n) {
                o.erro = nome + " invalido: " + *v;
                return o;
            }
            (quieto ? o.quietoMs : o.limiteS) = *n;
        } else if (nome.size() > 1 && nome[0] == '-') {
            o.erro = "opcao desconhecida: " + nome;
            return o;
        } else if (posicionais == 0) {
            o.host = nome;
            ++posicionais;
        } else if (posicionais == 1) {
            if (!LeInteiro(nome, 1, 65535)) {
                o.erro = "porta invalida: " + nome;
                return o;
            }
            o.porta = nome;
            ++posicionais;
        } else {
            o.erro = "argumento a mais: " + nome;
            return o;
        }
        // Checked after the branch ran, so "--balanca-muda=1" sets the flag and then fails.
        if (valor && (nome == "--balanca-muda" || nome == "-h" || nome == "--ajuda" || nome == "--help")) {
            o.erro = nome + " nao leva valor";
            return o;
        }
    }
    return o;
}

}  // namespace pdv::vt
