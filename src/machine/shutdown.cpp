// Placeholder until this piece is written; every function stops the run.
#include <stdexcept>
#include "machine/shutdown.h"
namespace machine {
void RegisterDoorShutdown(Machine&, std::function<void()>) { throw std::logic_error("not built yet"); }
}
