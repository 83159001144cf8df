// The terminal's device ports.
#include "Dispositivos.h"

#include <array>

namespace pdv::vt {

namespace {

constexpr std::string_view Serial0 = "\x1b[?24h";
constexpr std::string_view Serial1 = "\x1b[?24r";
constexpr std::string_view Paralela = "\x1b[?24l";
constexpr std::string_view Liga = "\x1b[5i";
constexpr std::string_view Desliga = "\x1b[4i";

bool Prefixo(std::string_view parte, std::string_view de) { return de.substr(0, parte.size()) == parte; }

}  // namespace

void TDispositivos::Recebe(std::string_view bytes)
{
    for (char c : bytes) Byte(c);
    EntregaTela();
}

void TDispositivos::EntregaTela()
{
    if (tela_.empty()) return;
    std::string saida;
    saida.swap(tela_);
    if (AoTela) AoTela(saida);
}

void TDispositivos::ParaTela(std::string_view bytes)
{
    if (passagem_) bloco_.append(bytes);
    else tela_.append(bytes);
}

void TDispositivos::Byte(char c)
{
    if (pendente_.empty() && c != '\x1b') {
        ParaTela(std::string_view(&c, 1));
        return;
    }
    pendente_ += c;
    const std::array<std::string_view, 4> normais{Serial0, Serial1, Paralela, Liga};
    if (!passagem_) {
        for (auto seq : normais) {
            if (pendente_ == seq) {
                pendente_.clear();
                if (seq == Liga) {
                    passagem_ = true;
                    bloco_.clear();
                } else porta_ = seq == Serial0 ? Porta::Serial0 : seq == Serial1 ? Porta::Serial1 : Porta::Paralela;
                return;
            }
        }
        for (auto seq : normais)
            if (Prefixo(pendente_, seq)) return;
    } else {
        if (pendente_ == Desliga) {
            pendente_.clear();
            passagem_ = false;
            std::string bloco;
            bloco.swap(bloco_);
            EntregaTela();  // what came before the block is drawn before the device acts
            if (AoBloco) AoBloco(porta_, bloco);
            return;
        }
        if (Prefixo(pendente_, Desliga)) return;
    }
    // Not one of ours: the bytes held back go on as they are. The last one may itself start
    // a sequence, so it is looked at again.
    std::string resto;
    resto.swap(pendente_);
    const char ultimo = resto.back();
    resto.pop_back();
    ParaTela(resto);
    Byte(ultimo);
}

}  // namespace pdv::vt
