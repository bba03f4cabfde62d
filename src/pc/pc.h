// The PC and DOS that the door was written for, as one object per run: video memory and the
// console library, the BIOS timer, keyboard and cursor, DOS services, software interrupts
// and the run time. Bound to the host through host::Host.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "host/host.h"
#include "pc/bios.h"
#include "pc/console.h"
#include "pc/dos.h"
#include "pc/interrupts.h"
#include "pc/runtime.h"

namespace pc {

struct PcSettings {
  // The program's command line words, after the program name.
  std::vector<std::string> arguments;
  // The environment the program sees.
  std::map<std::string, std::string> environment;
  // Host folder of each drive letter; C: is "/" unless given here.
  std::map<char, std::string> drive_roots;
  // Host folder that is the current directory at start.
  std::string working_directory;
  int video_mode = kVideoModeColour80;
  MultitaskerAnswers multitasker;
};

// Reads the host binding's settings (WALLNOTE_DRIVE_<letter>) from the environment.
void ApplyEnvironmentSettings(PcSettings& settings);

class Pc {
 public:
  Pc(host::Host& host, PcSettings settings);
  Pc(const Pc&) = delete;
  Pc& operator=(const Pc&) = delete;

  // Keeps the platform current: acts on a termination signal and moves typed keys into the
  // keyboard buffer. Every keyboard test, tick and time read calls it.
  void Pump();
  // Shows the screen and sleeps until input arrives or the next timer tick is due.
  void IdleUntilNextTick();
  // Waits the given milliseconds.
  void Delay(int delay_ms);
  // Brings the sysop's terminal up to date.
  void Present();
  host::ScreenImage Screen() const;

  // The BIOS tick count at 0040:006C (the full count; callers that read the word keep the low 16 bits).
  std::uint32_t TickCount();
  std::uint16_t TickCountLow() { return static_cast<std::uint16_t>(TickCount() & 0xFFFF); }
  // Local time of day in microseconds since midnight, and the date.
  std::int64_t TimeOfDayUs();
  DosDate Date();

  // Software interrupt; answers as the settings say.
  void Intr(std::uint8_t vector, Registers& registers);
  // HLT followed by the idle-request bytes 0x35 0xCA.
  void HaltIdle();

  // Bytes of the current text screen (segment 0xB800, or 0xB000 in mode 7).
  std::uint8_t* VideoBytes(std::uint16_t segment, std::uint16_t offset);

  host::Host& host;
  PcSettings settings;
  Runtime runtime;
  VideoMemory video;
  KeyboardBuffer keyboard;
  std::uint16_t cursor_shape;
  Console console;
  Dos dos;
  InterruptTrace interrupt_trace;  // the latest software interrupts, bounded
  int bell_count = 0;

 private:
  bool presented_once_ = false;
  int last_cursor_column_ = -1, last_cursor_row_ = -1;
  bool last_cursor_visible_ = true;
};

}  // namespace pc
