// Placeholder until this piece is written; every function stops the run.
#include <stdexcept>
#include "door/input.h"
namespace door {
std::uint8_t DoorGetKey(Door&) { throw std::logic_error("not built yet"); }
void DoorReadLine(Door&, ShortString&, std::int16_t) { throw std::logic_error("not built yet"); }
std::int16_t MinutesUsed(Door&) { throw std::logic_error("not built yet"); }
std::int16_t TimeLeft(Door&) { throw std::logic_error("not built yet"); }
std::int32_t SecondsSince(std::int32_t, std::int32_t) { throw std::logic_error("not built yet"); }
}
