// Placeholder until the interpreter is written: bytes go to the console's character output.
#include "door/ansi_interpreter.h"

namespace door {

void AnsiPutChar(AnsiState&, pc::Console& console, std::uint8_t c) { console.WriteChar(c); }

}  // namespace door
