// The text of the error box.
#include "console/Erro.h"

namespace pdv {

std::string MensagemDeErro(const std::string& mensagem)
{
    if (!mensagem.empty() && static_cast<unsigned char>(mensagem.back()) > static_cast<unsigned char>('.'))
        return mensagem + ".";
    return mensagem;
}

}  // namespace pdv
