// Test doubles for the connection and the listening server.
#include "apoio/Fakes.h"

#include <cstdio>

#include "console/Erro.h"

namespace pdv::teste {

std::string Legivel(std::string_view bytes)
{
    std::string saida;
    for (unsigned char c : bytes) {
        // ESC gets its own short form. Other bytes below space, DEL and anything above 0x7E become
        // two-digit hex: 0x05 gives \x05 and 0xC7 gives \xC7.
        if (c == 0x1b) saida += "\\e";
        else if (c < 0x20 || c >= 0x7f) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", c);
            saida += hex;
        } else saida += static_cast<char>(c);
    }
    return saida;
}

void FakeConexao::Envia(std::string_view bytes)
{
    // The hook runs first, so if it throws, the send is never recorded.
    if (antesDeEnviar) antesDeEnviar(bytes);
    envios.emplace_back(bytes);
}

std::string FakeConexao::Tudo() const
{
    std::string tudo;
    for (const auto& e : envios) tudo += e;
    return tudo;
}

void FakeServidor::Abre()
{
    ++aberturas;
    // aberturas also counts failed attempts; ativo stays false when the throw happens.
    if (!falhaAoAbrir.empty()) throw TErro(falhaAoAbrir);
    ativo = true;
}

void FakeServidor::Fecha()
{
    ++fechamentos;
    conexoes.clear();
    ativo = false;
}

}  // namespace pdv::teste
