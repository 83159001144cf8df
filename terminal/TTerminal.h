// The terminal record, its sale items and the registry that holds them.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace pdv {

class TConexao;

// A text that keeps at most 255 bytes: a longer value is cut when assigned.
class TTexto255 {
public:
    static constexpr std::size_t Maximo = 255;

    TTexto255() = default;
    TTexto255(std::string_view texto) { *this = texto; }  // NOLINT: assigns like a string
    TTexto255& operator=(std::string_view texto)
    {
        texto_.assign(texto.substr(0, Maximo));
        return *this;
    }
    const std::string& str() const { return texto_; }
    operator const std::string&() const { return texto_; }  // NOLINT: reads like a string
    bool operator==(std::string_view outro) const { return texto_ == outro; }

private:
    std::string texto_;
};

// One item of the current sale.
struct TItemVenda {
    std::int32_t Codigo = 0;  // product code
    double Quantidade = 0;    // a count, or kilograms for an item sold by weight
    TTexto255 Descricao;      // product description
    TTexto255 PesoLido;       // the scale's reply as received
    double Preco = 0;         // unit price, or price per kilogram
    double Subtotal = 0;      // line total
    bool Pesavel = false;     // sold by weight
};

using TListaItens = std::vector<std::unique_ptr<TItemVenda>>;

// Everything the server knows about one connected terminal.
struct TTerminal {
    TTerminal() = default;
    TTerminal(const TTerminal&) = delete;  // found and released by identity
    TTerminal& operator=(const TTerminal&) = delete;

    std::string Endereco;             // peer IPv4 address, the registry key; never changes
    std::string Tecla;                // key of the current step, or the editor's echo
    std::string Valor;                // value of the field being typed / just completed
    std::int32_t Tempo = 0;           // tick countdown; 0 = nothing pending
    std::int32_t Estado = 0;          // dialogue state; 10 is the operator prompt
    std::int32_t EstadoRetorno = 0;   // state to resume after a message hold; -2 = none
    bool Editando = false;            // an input field is being typed
    std::string Mascara;              // mask of the current field
    std::int32_t Posicao = 0;         // 1-based position of the next key in Mascara
    bool ImprimeCupom = false;        // receipt to the terminal's printer, else to Memo1
    TConexao* Cliente = nullptr;      // newest connection bound to the record, not owned
    std::string Operador;             // logged-in operator's name
    TListaItens Itens;                // items of the current sale, in order entered
    double Total = 0;                 // running total of the sale
    bool MostraLista = false;         // F1 asked for the operator list
};

using TListaTerminais = std::vector<std::unique_ptr<TTerminal>>;

// The no-input marker: one NUL character.
inline const std::string SemTecla(1, '\0');

}  // namespace pdv
