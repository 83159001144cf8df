// The console's pictures, drawn at start-up: the three action pictures and the logo.
#pragma once

#include <QPixmap>

namespace pdv::plataforma {

inline constexpr int TamanhoFigura = 64;

// 0: green circular start symbol; 1: the same in grey (shown while listening); 2: red
// circular exit symbol. Any other index gives an empty picture.
QPixmap FiguraAcao(int indice);

// The project's logo, wider than high.
QPixmap Logotipo();

}  // namespace pdv::plataforma
