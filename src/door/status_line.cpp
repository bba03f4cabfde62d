// Placeholder until this piece is written; every function stops the run.
#include <stdexcept>
#include "door/status_line.h"
namespace door {
void DrawStatusLine(Door&, bool) { throw std::logic_error("not built yet"); }
void HideCursor(Door&) { throw std::logic_error("not built yet"); }
void ShowCursor(Door&) { throw std::logic_error("not built yet"); }
std::uint8_t ReadLocalKey(Door&) { throw std::logic_error("not built yet"); }
}
