// Windows-1252 decoding for what the window and the standard output show.
#include "plataforma/Cp1252.h"

#include <array>

namespace pdv::plataforma {

namespace {

// 0x80 to 0x9F; the five bytes Windows-1252 leaves undefined keep their C1 code point, as the
// host's own conversion does. From 0xA0 on the code page equals Latin-1.
constexpr std::array<char16_t, 32> Faixa80{
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

char16_t Caractere(unsigned char c)
{
    if (c < 0x20) return static_cast<char16_t>(0x2400 + c);  // control pictures
    if (c == 0x7F) return 0x2421;
    if (c >= 0x80 && c <= 0x9F) return Faixa80[c - 0x80];
    return c;
}

}  // namespace

QString TextoVisivel(std::string_view bytes)
{
    QString texto;
    texto.reserve(static_cast<qsizetype>(bytes.size()));
    for (unsigned char c : bytes) {
        if (c == 0) break;
        texto.append(QChar(Caractere(c)));
    }
    return texto;
}

std::string CodificaCp1252(const QString& texto)
{
    std::string bytes;
    bytes.reserve(static_cast<std::size_t>(texto.size()));
    for (QChar q : texto) {
        const char16_t u = q.unicode();
        char c = '?';
        if (u < 0x80 || (u >= 0xA0 && u <= 0xFF)) {
            c = static_cast<char>(u);
        } else {
            for (std::size_t i = 0; i < Faixa80.size(); ++i)
                if (Faixa80[i] == u) c = static_cast<char>(0x80 + i);
        }
        bytes.push_back(c);
    }
    return bytes;
}

std::string Utf8Visivel(std::string_view bytes) { return TextoVisivel(bytes).toStdString(); }

}  // namespace pdv::plataforma
