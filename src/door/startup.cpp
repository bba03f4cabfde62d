// Placeholder until this piece is written; every function stops the run.
#include <stdexcept>
#include "door/startup.h"
namespace door {
void DoorStartup(Door&) { throw std::logic_error("not built yet"); }
void ReadDoorConfig(Door&) { throw std::logic_error("not built yet"); }
void LocalLogon(Door&) { throw std::logic_error("not built yet"); }
}
