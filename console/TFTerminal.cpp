// Creation and destruction of the console object.
#include "console/TFTerminal.h"

namespace pdv {

TFTerminal::TFTerminal() = default;

TFTerminal::~TFTerminal() { LimpaLista(&ListaTerminais); }

}  // namespace pdv
