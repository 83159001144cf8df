// The failure that ends an event handler and carries the exact text a person will read.
#pragma once

#include <stdexcept>
#include <string>

namespace pdv {

class TErro : public std::runtime_error {
public:
    explicit TErro(const std::string& mensagem) : std::runtime_error(mensagem) {}
};

// The text shown in the error box: a full stop is added when the message's last byte has a
// code above that of ".".
std::string MensagemDeErro(const std::string& mensagem);

}  // namespace pdv
