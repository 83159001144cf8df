// The terminal's device ports: port selection and printer-controller blocks in a byte stream.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Dispositivos.h"
#include "apoio/Fakes.h"

namespace pdv::vt {
namespace {

using teste::Legivel;

// What the parser delivered, in order, readable: "T:" screen bytes, "0:", "1:", "P:", "-:"
// a block for serial 0, serial 1, parallel, or no port selected yet. Adjacent screen pieces
// are joined, since how the screen bytes are cut depends on the reads.
std::vector<std::string> Eventos(const std::vector<std::string_view>& leituras)
{
    // Events in arrival order. Screen bytes are merged so that results do not depend on where the
    // reads were cut.
    std::vector<std::string> eventos;
    TDispositivos d;
    // The parser may deliver screen bytes in any number of pieces. A piece that follows another
    // screen piece is appended to it, so "A" then "B" becomes one "T:AB" event.
    d.AoTela = [&](std::string_view bytes) {
        if (!eventos.empty() && eventos.back().starts_with("T:")) eventos.back() += Legivel(bytes);
        else eventos.push_back("T:" + Legivel(bytes));
    };
    d.AoBloco = [&](Porta porta, const std::string& dados) {
        // Any port other than the three named ones, such as the state before any selection, is
        // labelled "-:".
        const char* nome = porta == Porta::Serial0 ? "0:" : porta == Porta::Serial1 ? "1:" : porta == Porta::Paralela ? "P:" : "-:";
        eventos.push_back(nome + Legivel(dados));
    };
    // Each read is a separate Recebe call, so partial escapes must be carried across calls.
    for (auto l : leituras) d.Recebe(l);
    return eventos;
}

TEST(DispositivosVT, BlocksAndScreenBytesAtEveryByteBoundary)
{
    // The cases pin the parser's rules. A selection lasts until the next one. Inside a block every
    // byte, even ESC, is data until ESC [ 4 i. Sequences that only look like a selection or a
    // block start go to the screen unchanged. With ESC ESC, the first ESC is screen data and the
    // second starts the selection.
    const struct {
        const char* nome;
        std::string bytes;
        std::vector<std::string> eventos;
    } casos[] = {
        {"scale poll", "\x1b[?24h\x1b[5i\x05\x1b[4i", {"0:\\x05"}},
        {"print on serial 1 between screen text", "A\x1b[?24r\x1b[5iLINHA\x1b[4iB", {"T:A", "1:LINHA", "T:B"}},
        {"an empty block on parallel is a block", "\x1b[?24l\x1b[5i\x1b[4i", {"P:"}},
        {"a block with no port selected", "\x1b[5ix\x1b[4i", {"-:x"}},
        {"the selection lasts until the next one",
         "\x1b[?24r\x1b[5ia\x1b[4i\x1b[5ib\x1b[4i\x1b[?24h\x1b[5ic\x1b[4i", {"1:a", "1:b", "0:c"}},
        {"in a block, escapes are data", "\x1b[?24h\x1b[5i\x1b[?24r\x1b[H\x1b\x1b[4i", {"0:\\e[?24r\\e[H\\e"}},
        {"look-alikes go to the screen", "\x1b[?25h\x1b[?24x\x1b[5m\x1b[4i\x1b[H",
         {"T:\\e[?25h\\e[?24x\\e[5m\\e[4i\\e[H"}},
        {"ESC ESC before a selection", "\x1b\x1b[?24r\x1b[5iZ\x1b[4i", {"T:\\e", "1:Z"}},
        {"a whole server step", "\x1b[H\x1b[J\x1b[01;01HVENDA FINALIZADA\x1b[?24h\x1b[5iOPERADOR: MARIA\x1b[4i"
                                "\x1b[?24h\x1b[5i\x1b[4i\x1b[?24h\x1b[5iCAFE - 2 - R$ 7.50 - R$ 15.00\x1b[4i",
         {"T:\\e[H\\e[J\\e[01;01HVENDA FINALIZADA", "0:OPERADOR: MARIA", "0:", "0:CAFE - 2 - R$ 7.50 - R$ 15.00"}},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(std::string(c.nome) + ": " + Legivel(c.bytes));
        // The first of three ways to feed a case: the whole stream in one read.
        EXPECT_EQ(Eventos({c.bytes}), c.eventos) << "whole";
        // Every split into two reads is tried. The loop stops at the first bad cut, so one fault
        // reports once instead of once per byte.
        for (std::size_t corte = 1; corte < c.bytes.size(); ++corte) {
            const std::string_view b(c.bytes);
            const auto eventos = Eventos({b.substr(0, corte), b.substr(corte)});
            if (eventos != c.eventos) {
                EXPECT_EQ(eventos, c.eventos) << "split at byte " << corte;
                break;
            }
        }
        std::vector<std::string_view> bytes;
        // One-byte reads make every escape arrive in pieces, so each prefix must be held back
        // until it is resolved.
        for (std::size_t i = 0; i < c.bytes.size(); ++i) bytes.push_back(std::string_view(c.bytes).substr(i, 1));
        EXPECT_EQ(Eventos(bytes), c.eventos) << "byte by byte";
    }
}

TEST(DispositivosVT, StateBetweenReads)
{
    TDispositivos d;
    std::string tela;
    d.AoTela = [&](std::string_view b) { tela += b; };
    // A selection followed by an open block and data, with no end yet: the parser keeps the port
    // and stays in passthrough between reads.
    d.Recebe("\x1b[?24r\x1b[5iMEIO");
    EXPECT_EQ(d.PortaSelecionada(), Porta::Serial1);
    EXPECT_TRUE(d.EmPassagem());
    d.Recebe("\x1b[4");  // held back: may yet end the block
    EXPECT_TRUE(d.EmPassagem());
    // The "i" completes the held-back terminator, so the block closes here.
    d.Recebe("i");
    EXPECT_FALSE(d.EmPassagem());
    // Neither the selection, the block data nor the held-back bytes reached the screen.
    EXPECT_EQ(tela, "");
}

}  // namespace
}  // namespace pdv::vt
