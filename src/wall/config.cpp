// Placeholder until this piece is written; every function stops the run.
#include <stdexcept>
#include "wall/config.h"
namespace wall {
void ReadWallConfig(Wall&) { throw std::logic_error("not built yet"); }
}
