#include "machine/shutdown.h"

#include <memory>
#include <utility>

#include "host/pc_text_attribute.h"
#include "machine/screen_layout.h"

namespace machine {

void RegisterDoorShutdown(Machine& machine, std::function<void()> reset_colour) {
  // The procedure needs its own id to leave the chain, and the id exists only once it is added.
  auto id = std::make_shared<int>(0);
  *id = machine.pc.runtime.AddExitProcedure([&machine, id, reset_colour = std::move(reset_colour)] {
    pc::Pc& pc = machine.pc;
    pc.runtime.RemoveExitProcedure(*id);  // it must never run a second time
    reset_colour();
    ComClose(machine);
    pc.console.SetTextAttr(host::kLightGreyOnBlack);
    // Wipe the status line; the cursor is left at the start of row 24 for the BBS.
    pc.console.Window(1, kStatusTopRow, kScreenColumns, kStatusBottomRow);
    pc.console.ClrScr();
  });
}

}  // namespace machine
