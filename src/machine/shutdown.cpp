#include "machine/shutdown.h"

#include <utility>

#include "host/pc_text_attribute.h"
#include "machine/screen_layout.h"

namespace machine {

void RegisterDoorShutdown(Machine& machine, std::function<void()> reset_colour) {
  // The run time takes a procedure out of the chain before it runs it, so it runs once.
  machine.pc.runtime.AddExitProcedure([&machine, reset_colour = std::move(reset_colour)] {
    pc::Pc& pc = machine.pc;
    reset_colour();
    ComClose(machine);
    pc.console.SetTextAttr(host::kLightGreyOnBlack);
    // Wipe the status line; the cursor is left at the start of row 24 for the BBS.
    pc.console.Window(1, kStatusTopRow, kScreenColumns, kStatusBottomRow);
    pc.console.ClrScr();
  });
}

}  // namespace machine
