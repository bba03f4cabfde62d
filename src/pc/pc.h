// The PC and DOS that the door was written for, as one object per run: video memory and the
// console library, the BIOS timer, keyboard and cursor, DOS services, software interrupts,
// the processor's interrupt flag and vector table, the I/O ports with the serial cards and
// interrupt controllers, and the run time. Bound to the host through host::Host.
//
// Hardware interrupts are taken where the program touches the platform: a port access, a
// tick or time read, a keyboard test, a wait, and the moment interrupts are enabled again.
// There the serial cards take what their host lines hold, and an interrupt that the
// controllers pass on runs its handler at once when the interrupt flag is set.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "host/host.h"
#include "pc/bios.h"
#include "pc/console.h"
#include "pc/cpu.h"
#include "pc/dos.h"
#include "pc/event_log.h"
#include "pc/interrupts.h"
#include "pc/port_bus.h"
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
  // The serial cards at COM1-COM4: their UART and the interrupt line each is set to.
  SerialCards serial_cards = kStandardSerialCards;
  // Files given by their bytes, by the DOS path exactly as the program names it: opened for
  // reading, each reads as those bytes. A settings file is served so as the fifteen-line
  // configuration it stands for.
  std::map<std::string, std::string> served_files;
};

// Reads the host binding's settings (WALLNOTE_DRIVE_<letter>, WALLNOTE_UART<n>) from the
// environment. The serial cards of this machine have no jumpers to set: when word 2 of the
// command line names an interrupt line (1-15) for the door's serial port, every card is set
// to that line, so a command line written for a PC works unchanged.
void ApplyEnvironmentSettings(PcSettings& settings);

// The civil date of a local time given as microseconds since 1970-01-01 00:00.
DosDate DateOfLocalTime(std::int64_t local_us);

class Pc {
 public:
  Pc(host::Host& host, PcSettings settings);
  Pc(const Pc&) = delete;
  Pc& operator=(const Pc&) = delete;

  // Keeps the platform current: acts on a termination signal, moves typed keys into the
  // keyboard buffer, lets the serial cards take what their lines hold and delivers the
  // hardware interrupts that are due. Every keyboard test, tick and time read calls it.
  void Pump();
  // Pushes out what the lines have buffered, shows the screen and sleeps until input arrives
  // or the next timer tick is due.
  void IdleUntilNextTick();
  // Waits the given milliseconds (the lines pushed out first).
  void Delay(int delay_ms) { DelayUnless(delay_ms, -1, nullptr); }
  // The same wait, ended early once `done` says so: it is asked at the start and whenever
  // the host wakes, which it does also when `wake_fd` (a host descriptor, -1 for none)
  // becomes readable.
  void DelayUnless(int delay_ms, int wake_fd, const std::function<bool()>& done);

  // IN and OUT on the I/O ports; an interrupt that an access makes due is taken right after it.
  // Every kWritesPerHostLook writes (at the next one with interrupts enabled) the stand-in
  // also goes to the host as a clock read does (signals, keys, the lines, the timer), so a
  // long run of output still sees the caller's XOFF and the sysop's keys as it goes.
  std::uint8_t In(std::uint16_t port) {
    const std::uint8_t value = ports.In(port);
    DeliverInterrupts();
    return value;
  }
  void Out(std::uint16_t port, std::uint8_t value) {
    ports.Out(port, value);
    AfterWrite();
  }
  // The same on a serial card's register found before (PortBus::SerialRegistersAt).
  [[gnu::always_inline]] std::uint8_t In(SerialRegisters registers, int offset) {
    const std::uint8_t value = ports.In(registers, offset);
    DeliverInterrupts();
    return value;
  }
  [[gnu::always_inline]] void Out(SerialRegisters registers, int offset, std::uint8_t value) {
    ports.Out(registers, offset, value);
    AfterWrite();
  }
  // CLI and STI. STI takes the interrupts that waited.
  void Cli() { cpu.interrupt_flag = false; }
  void Sti() {
    cpu.interrupt_flag = true;
    DeliverInterrupts();
  }
  // HLT: sleeps until an interrupt or the next timer tick, as IdleUntilNextTick.
  void WaitForInterrupt() { IdleUntilNextTick(); }
  // Brings the sysop's terminal up to date.
  void Present();
  // What the BBS told about the line behind COM1-COM4 (1-4); handed to the host when the
  // port's line is opened, at the UART's first access.
  void SetLineHint(int com_number, const host::LineHint& hint);
  host::ScreenImage Screen() const;

  // The BIOS tick count at 0040:006C (the full count; callers that read the word keep the low 16 bits),
  // brought up to date from the host's clock first.
  std::uint32_t TickCount();
  std::uint16_t TickCountLow() { return static_cast<std::uint16_t>(TickCount() & 0xFFFF); }
  // The word at 0040:006C as it stands: a load, as on a PC, where the timer interrupt moves
  // it on once a tick. Here it moves on whenever the stand-in reads the host's clock, which
  // every wait, every tick or time read and every kWritesPerHostLook port writes do.
  std::uint16_t TickWord() const { return static_cast<std::uint16_t>(tick_count_ & 0xFFFF); }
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
  Cpu cpu;
  PortBus ports;
  InterruptTrace interrupt_trace;  // the latest software interrupts, bounded
  EventLog log;                    // the sysop's log (WALLNOTE_LOG)
  int bell_count = 0;

 private:
  static constexpr int kWritesPerHostLook = 256;

  host::CallerLine* OpenSerialLine(int com_number);
  // What every port write ends with: the look at the host now and then, and the interrupts.
  [[gnu::always_inline]] void AfterWrite() {
    // never inside a CLI/STI pair or a handler: what the host brings may end the program
    if (++writes_since_host_look_ >= kWritesPerHostLook && cpu.interrupt_flag) LookAtHost();
    DeliverInterrupts();
  }
  // Takes the hardware interrupts that are due; nothing to do (the common case) costs a test.
  void DeliverInterrupts() {
    if (cpu.interrupt_flag && ports.controllers.AnyUnmaskedRequest()) TakeDueInterrupts();
  }
  void TakeDueInterrupts();
  // What a clock read does, between two port writes of a long run of them.
  void LookAtHost();
  void RunHardwareInterrupt(std::uint8_t vector);
  // The BIOS's handler of a hardware interrupt that nobody hooked: it masks the line and ends
  // the interrupt, so that the line cannot keep interrupting.
  void UnexpectedInterrupt(std::uint8_t vector);

  std::array<host::LineHint, host::kComPorts> line_hints_{};
  bool presented_once_ = false;
  int last_cursor_column_ = -1, last_cursor_row_ = -1;
  bool last_cursor_visible_ = true;
  std::uint32_t tick_of_last_flush_ = 0;
  std::uint32_t tick_count_ = 0;  // the BIOS count as of the last look at the host's clock
  int writes_since_host_look_ = 0;
};

}  // namespace pc
