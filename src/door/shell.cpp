#include "door/shell.h"

#include <optional>
#include <string>

#include "door/output.h"
#include "door/screen_save.h"
#include "host/pc_text_attribute.h"
#include "pc/runtime.h"

namespace door {

namespace {
constexpr int kMessageColour = 14;  // yellow
constexpr std::string_view kNoCommandTail = "";
}  // namespace

void DropToDos(Door& door) {
  pc::Pc& pc = door.pc;
  // No shell that the sysop turned on, or no sysop's terminal to run it on (a caller on
  // stdio, a sysop on the console): nothing happens, and the caller is not told of a shell
  // that will not run.
  const std::optional<std::string> shell = pc.dos.ShellProgram();
  if (!shell.has_value() || !pc.dos.CanExec()) return;
  pc::Console& console = pc.console;
  const int column = console.WhereX();
  const int row = console.WhereY();
  const std::uint8_t attribute = console.TextAttr();
  const int foreground = host::ForegroundOf(attribute);
  const int background = host::BackgroundAndBlinkOf(attribute);

  ScreenCopy& copy = door.screens.shell;
  SaveScreenRect(door, kWholeScreen, copy);

  DoorSetColor(door, kMessageColour, 0);
  DoorWriteLine(door, "");
  DoorWriteLine(door, kDroppedToDosMessage);

  const int drive = pc.dos.CurrentDrive();
  const std::string directory = pc.dos.CurrentDirectory();

  console.SetTextAttr(host::kLightGreyOnBlack);
  console.ClrScr();
  console.WriteLine(kTypeExitMessage);

  pc.runtime.SwapVectors(pc.cpu.vectors);
  int exit_status = 0;
  pc.dos.Exec(*shell, kNoCommandTail, exit_status);  // a shell that did not start is passed over
  pc.runtime.SwapVectors(pc.cpu.vectors);

  pc.dos.SetCurrentDrive(drive);
  const int change_error = pc.dos.ChangeDirectory(directory);
  if (change_error != 0) {
    pc.runtime.RunError(change_error, "the door's directory " + directory + " cannot be entered again after the shell");
  }

  RestoreScreenRect(door, kWholeScreen, copy);
  console.GotoXY(column, row);
  DoorSetColor(door, foreground, background);
  DoorClearScreen(door);
  ReplayScreenCopy(door, copy);
  DoorSetColor(door, foreground, background);
  DoorWrite(door, " \b");
  DoorGotoXY(door, column, row);
}

}  // namespace door
