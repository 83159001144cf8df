// 8-bit text of the core (Windows-1252) to and from the text the window and the terminal show.
#pragma once

#include <QString>
#include <string>
#include <string_view>

namespace pdv::plataforma {

// Bytes as Windows-1252. A NUL ends the text, as it ends a line of the console's panes (the
// no-input marker shows as an empty line); control bytes show as their Unicode pictures, so a
// traced ESC or CR is visible instead of breaking the pane.
QString TextoVisivel(std::string_view bytes);

// What a person typed, back into the core's 8-bit text; a character that Windows-1252 lacks
// becomes "?".
std::string CodificaCp1252(const QString& texto);

// Bytes as Windows-1252, as UTF-8 for a terminal's standard output (same rules as above).
std::string Utf8Visivel(std::string_view bytes);

}  // namespace pdv::plataforma
