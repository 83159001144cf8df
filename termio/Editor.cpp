// The masked field editor: single keys in, an edited field value out.
#include "console/TFTerminal.h"

namespace pdv {

namespace {

constexpr char STX = '\x02';
constexpr char ETX = '\x03';
constexpr char BS = '\x08';
constexpr char CR = '\x0d';
constexpr char ESC = '\x1b';
constexpr char F1 = '\x80';
const std::string Apagar = "\x08 \x08";  // cursor left, blank, cursor back

// The mask character at a 1-based position, or NUL outside the mask.
char MascaraEm(const TTerminal& t, std::int32_t posicao)
{
    if (posicao < 1 || static_cast<std::size_t>(posicao) > t.Mascara.size()) return '\0';
    return t.Mascara[static_cast<std::size_t>(posicao - 1)];
}

bool Digito(char c) { return c >= '0' && c <= '9'; }
bool Separador(char c) { return c == '/' || c == '.'; }

}  // namespace

void TFTerminal::IniciaCampo(TTerminal& terminal, std::string_view mascara)
{
    if (terminal.Editando) return;  // the field being typed keeps its state
    terminal.Editando = true;
    terminal.Posicao = 1;
    terminal.Mascara = mascara;
    terminal.Valor.clear();
}

bool TFTerminal::EditaCampo(TTerminal& terminal)
{
    TTerminal& t = terminal;
    const char tecla = t.Tecla.empty() ? '\0' : t.Tecla[0];

    // Every key is traced, but a hidden digit (the operator's code) never shows in clear.
    if (MascaraEm(t, t.Posicao) == '*' && Digito(tecla)) Memo1.Adiciona("*");
    else Memo1.Adiciona(t.Tecla);

    if (tecla == '\0') return false;

    if (tecla == ESC) {
        if (t.Posicao == 1) {
            t.Valor = std::string(1, ESC);  // the dialogue's signal to go back
            t.Editando = false;
            return true;
        }
        while (t.Posicao > 1) {
            t.Tecla = Apagar;
            Envia(t, t.Tecla);
            --t.Posicao;
        }
        t.Valor.clear();
        return false;
    }

    if (tecla == BS) {
        if (t.Posicao <= 1) return false;
        if (Separador(MascaraEm(t, t.Posicao - 1))) {
            Envia(t, t.Tecla);  // a single BS moves onto the separator
            --t.Posicao;
        }
        --t.Posicao;
        // Valor holds one character per filled position, separators included.
        if (t.Valor.size() > static_cast<std::size_t>(t.Posicao - 1)) t.Valor.resize(static_cast<std::size_t>(t.Posicao - 1));
        t.Tecla = Apagar;
        Envia(t, t.Tecla);
        return false;
    }

    if (tecla == CR) {
        t.Editando = false;
        return true;
    }

    if (tecla == F1) t.MostraLista = !t.MostraLista;

    const char mascara = MascaraEm(t, t.Posicao);
    if (mascara == ETX) {
        // A device reply: collected silently up to its ETX.
        if (tecla == ETX) {
            t.Editando = false;
            return true;
        }
        if (tecla != STX) t.Valor += tecla;
        return false;
    }

    auto aceita = [&](std::string_view eco) {
        t.Valor += tecla;
        ++t.Posicao;
        if (eco != t.Tecla) t.Tecla = eco;
        Envia(t, t.Tecla);
    };
    switch (mascara) {
    case 'X': aceita(t.Tecla); break;
    case '9':
        if (Digito(tecla) || tecla == '-' || tecla == '/') aceita(t.Tecla);
        else if (tecla == '.') AlinhaDecimal(t);
        break;
    case 'A':
        if (tecla >= 'A' && tecla <= 'Z') aceita(t.Tecla);
        break;
    case '*':
        if (Digito(tecla)) aceita("*");
        break;
    default: return false;
    }

    if (static_cast<std::size_t>(t.Posicao) == t.Mascara.size() + 1) {
        t.Editando = false;
        return true;
    }
    const char seguinte = MascaraEm(t, t.Posicao);
    if (Separador(seguinte)) {
        t.Tecla = std::string(1, seguinte);
        t.Valor += seguinte;
        ++t.Posicao;
        Envia(t, t.Tecla);
    }
    return false;
}

void TFTerminal::AlinhaDecimal(TTerminal& terminal)
{
    TTerminal& t = terminal;
    const auto ponto = t.Mascara.find('.');
    if (ponto == std::string::npos || ponto + 1 == t.Mascara.size()) return;
    const auto p = static_cast<std::int32_t>(ponto + 1);
    // Past the point the integer part is already aligned; aligning again would put a second
    // point into the value.
    if (t.Posicao > p) return;

    std::string texto;
    if (t.Valor.size() < static_cast<std::size_t>(p - 1)) texto.assign(static_cast<std::size_t>(p - 1) - t.Valor.size(), ' ');
    texto += t.Valor;
    for (std::int32_t i = 1; i < t.Posicao; ++i) Envia(t, std::string(1, BS));
    t.Posicao = p;
    Envia(t, texto);
    t.Valor = texto;
}

}  // namespace pdv
