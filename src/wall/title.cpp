// Placeholder until this piece is written; every function stops the run.
#include <stdexcept>
#include "wall/title.h"
namespace wall {
void ShowTitle(Wall&) { throw std::logic_error("not built yet"); }
}
