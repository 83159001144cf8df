// The operator and product files: reading them whole, splitting lines, finding a code's line.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace pdv {

// A file's bytes, read whole. The buffer is filled by the read alone, never cleared first:
// with a file reread at every lookup that clearing would be a tenth of the lookup's cost.
class TConteudoArquivo {
public:
    std::string_view Texto() const { return {dados_.get(), tamanho_}; }

private:
    friend TConteudoArquivo LeArquivo(const std::string& caminho);
    std::unique_ptr<char[]> dados_;
    std::size_t tamanho_ = 0;
};

// Reads the file at `caminho` whole, byte for byte. A file that cannot be opened or read
// throws TErro "Cannot open file "<full path>". <the system's text for the cause>".
TConteudoArquivo LeArquivo(const std::string& caminho);

// Hands out the lines of a file's text in order, without their ends. A line ends at CR LF,
// at a lone CR or at a lone LF; an end at the very end of the text adds no empty line, and
// empty lines inside the text are lines.
class TLinhas {
public:
    explicit TLinhas(std::string_view texto) : texto_(texto) {}
    bool Proxima(std::string_view& linha);  // false once every line has been handed out

private:
    std::string_view texto_;
    std::size_t posicao_ = 0;
};

// Without leading and trailing characters whose code is 32 or less.
std::string_view Apara(std::string_view texto);

// Columns `primeira` to `ultima` (1-based, inclusive) of a line, shorter or empty where the
// line is short; `ultima` past the end means "to the end of the line".
std::string_view Colunas(std::string_view linha, std::size_t primeira, std::size_t ultima = std::string_view::npos);

// The code as the files write it: its digits zero-padded to at least five (42 -> "00042").
std::string TextoDoCodigo(std::int32_t codigo);

// The first line that begins with `codigo` (columns 1 to 5 for a five-digit code). A code
// that appears later in some line, inside a description or a price, does not make that line
// the code's line.
std::optional<std::string_view> LinhaDoCodigo(std::string_view texto, std::string_view codigo);

}  // namespace pdv
