// Placeholder until this piece is written; every function stops the run.
#include <stdexcept>
#include "machine/multitasker.h"
namespace machine {
std::int16_t DetectMultitasker(pc::Pc&) { throw std::logic_error("not built yet"); }
void ReleaseTimeSlice(pc::Pc&, std::int16_t) { throw std::logic_error("not built yet"); }
}
