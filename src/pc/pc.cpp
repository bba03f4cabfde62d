/*
 * Keeps an emulated PC in step with its host. Pump brings signals, keys and serial input in and
 * delivers the interrupts they cause, while the screen and buffered line output leave through
 * Present and the two waits. Time-of-day reads go through TimeOfDayUs, which pumps first and then
 * renews the stored tick count. The interrupt flag in cpu gates delivery: a handler starts with it
 * clear, and requests raised meanwhile wait until it is set again. Intr answers software
 * interrupts from the settings and the state held here.
 */
#include "pc/pc.h"

#include <cctype>
#include <string>

#include "host/pc_text_attribute.h"
#include "pc/text_file.h"

namespace pc {

namespace {
// Hardware interrupts taken at one touch of the platform at most: a handler that never clears
// its device's request slows the program down instead of stopping it.
constexpr int kInterruptsPerTouch = 64;
constexpr int kHighestIrq = 15;

std::string_view EnvironmentValue(const PcSettings& settings, std::string_view name) {
  const auto found = settings.environment.find(std::string(name));
  return found == settings.environment.end() ? std::string_view() : std::string_view(found->second);
}
}

// Only names exactly one character longer than the prefix count, and the letter's case does not
// matter. If both WALLNOTE_DRIVE_C and WALLNOTE_DRIVE_c are set, the lower-case one wins, because
// the map yields it later. An empty value leaves the drive's root as it was.
void ApplyEnvironmentSettings(PcSettings& settings) {
  const std::string prefix = "WALLNOTE_DRIVE_";
  for (const auto& [name, value] : settings.environment) {
    if (name.size() == prefix.size() + 1 && name.compare(0, prefix.size(), prefix) == 0) {
      const char letter = UpperAscii(name.back());
      if (letter >= 'A' && letter <= 'Z' && !value.empty()) settings.drive_roots[letter] = value;
    }
  }
  ApplyUartSettings(settings.environment, settings.serial_cards);
  std::int32_t irq = 0;
  // A missing, unreadable or out-of-range second word leaves each card on the line it already has.
  if (settings.arguments.size() >= 2 && ParseInteger(settings.arguments[1], irq) && irq >= 1 && irq <= kHighestIrq) {
    for (SerialCard& card : settings.serial_cards) card.irq = irq;
  }
}

// Members are built in the order pc.h declares them, so settings must stay ahead of cursor_shape,
// ports and log, which read it after the move from s.
Pc::Pc(host::Host& h, PcSettings s)
    : host(h),
      settings(std::move(s)),
      cursor_shape(settings.video_mode == kVideoModeMono ? kCursorShapeMono : kCursorShapeColour),
      console(*this),
      dos(*this),
      ports(settings.serial_cards, [this](int com_number) { return OpenSerialLine(com_number); }),
      log(EnvironmentValue(settings, EventLog::kSettingName), settings.working_directory,
          [this] { return host.LocalTimeUs(); }) {
  // Each screen cell is a character byte followed by its attribute byte: cell 1 lies at bytes 2
  // and 3.
  for (int i = 0; i < static_cast<int>(host::kScreenColumns * host::kScreenRows); ++i) {
    video.bytes[static_cast<std::size_t>(i) * 2] = ' ';
    video.bytes[static_cast<std::size_t>(i) * 2 + 1] = host::kLightGreyOnBlack;
  }
  runtime.TakeOverVectors(cpu.vectors);
}

void Pc::Pump() {
  if (!runtime.Ending()) {
    const int signal_number = host.TakeSignal();
    if (signal_number != 0) runtime.HaltForSignal(signal_number);
  }
  // Room is tested before the host is asked, so a key is not taken from the host with nowhere to
  // put it.
  host::KeyCode key;
  while (!keyboard.Full() && host.PollKey(key)) keyboard.keys.push_back(key);
  // Service comes before delivery so that an interrupt raised by newly arrived bytes is taken in
  // this same call.
  ports.Service();
  DeliverInterrupts();
}

void Pc::SetLineHint(int com_number, const host::LineHint& hint) {
  if (com_number >= 1 && com_number <= host::kComPorts) line_hints_[static_cast<std::size_t>(com_number - 1)] = hint;
}

// The number must be 1-4, since it indexes the hints unchecked. The hint has to reach the host
// before OpenLine, which is the call it is meant for.
host::CallerLine* Pc::OpenSerialLine(int com_number) {
  std::string failure;
  const host::LineHint& hint = line_hints_[static_cast<std::size_t>(com_number - 1)];
  if (hint.kind != host::LineHintKind::kNone) host.SetLineHint(com_number, hint);
  host::CallerLine* line = host.OpenLine(com_number, failure);
  if (line == nullptr) {
    Pump();  // a signal that ended the host's wait for the line ends the program as that signal
    if (failure.empty()) failure = "the line behind COM" + std::to_string(com_number) + " cannot be opened";
    runtime.RunError(runtime_error::kHardwareFailure, failure);
  }
  return line;
}

// The count is cleared first, so port writes made by handlers that run during the clock read count
// towards the next look.
void Pc::LookAtHost() {
  writes_since_host_look_ = 0;
  (void)TimeOfDayUs();
}

void Pc::TakeDueInterrupts() {
  for (int n = 0; n < kInterruptsPerTouch && cpu.interrupt_flag; ++n) {
    const int vector = ports.controllers.TakeInterrupt();
    if (vector < 0) return;
    RunHardwareInterrupt(static_cast<std::uint8_t>(vector));
  }
}

// The flag is set on leaving, not restored from a saved copy; that is equivalent because
// TakeDueInterrupts calls this only while the flag is set. Using a destructor brings it back even
// if the routine leaves by an exception.
void Pc::RunHardwareInterrupt(std::uint8_t vector) {
  // The processor clears IF on the way in; IRET brings back the flags, and with them IF.
  struct ReturnFromInterrupt {
    Cpu& processor;
    ~ReturnFromInterrupt() { processor.interrupt_flag = true; }
  } iret{cpu};
  cpu.interrupt_flag = false;
  const InterruptRoutine* routine = cpu.vectors.RoutineAt(cpu.vectors.Get(vector));
  if (routine != nullptr) {
    (*routine)();
  } else {
    UnexpectedInterrupt(vector);
  }
}

// With eight lines per controller, IRQ 10 gives bit 2, so 0x04 is added to the second mask. A line
// of the second controller needs an end of interrupt at both, because its request reaches the
// processor through the first.
void Pc::UnexpectedInterrupt(std::uint8_t vector) {
  const int irq = IrqOfVector(vector);
  if (irq < 0) return;
  const auto bit = static_cast<std::uint8_t>(1u << static_cast<unsigned>(irq % kIrqLinesPerController));
  if (irq >= kIrqLinesPerController) {
    ports.Out(pic::kSecondMaskPort, static_cast<std::uint8_t>(ports.In(pic::kSecondMaskPort) | bit));
    ports.Out(pic::kSecondCommandPort, pic::kNonSpecificEoi);
  } else {
    ports.Out(pic::kFirstMaskPort, static_cast<std::uint8_t>(ports.In(pic::kFirstMaskPort) | bit));
  }
  ports.Out(pic::kFirstCommandPort, pic::kNonSpecificEoi);
}

// The cells point into video memory and are not copied, so the image shows later writes and must
// not outlive this object. The console counts from 1, the image from 0.
host::ScreenImage Pc::Screen() const {
  host::ScreenImage image;
  image.cells = video.bytes.data();
  image.cursor_column = console.ScreenColumn() - 1;
  image.cursor_row = console.ScreenRow() - 1;
  image.cursor_visible = (cursor_shape & kCursorHiddenBit) == 0;
  return image;
}

void Pc::Present() {
  host::ScreenImage image = Screen();
  // Of the cursor's shape only the hidden bit is compared; another change of shape does not cause
  // a redraw.
  if (presented_once_ && !video.dirty && image.cursor_column == last_cursor_column_ &&
      image.cursor_row == last_cursor_row_ && image.cursor_visible == last_cursor_visible_)
    return;
  host.Present(image);
  ports.NoteHostTouched();
  presented_once_ = true;
  video.dirty = false;
  last_cursor_column_ = image.cursor_column;
  last_cursor_row_ = image.cursor_row;
  last_cursor_visible_ = image.cursor_visible;
}

void Pc::IdleUntilNextTick() {
  // the caller's bytes first: they need not wait while the sysop's screen is redrawn
  ports.FlushLines();
  Present();
  const std::int64_t now_us = TimeOfDayUs();
  std::uint32_t next_tick = TicksAtTimeOfDay(now_us) + 1;
  // After the day's last tick the next one is midnight, where the count starts again.
  std::int64_t next_us = next_tick >= kTicksPerDay ? kUsPerDay : TimeOfDayAtTick(next_tick);
  std::int64_t wait_us = next_us - now_us;
  if (wait_us < 1) wait_us = 1;
  // The wait is a difference between two times of day, so it can be added to the monotonic clock,
  // and a change of the wall clock during the sleep does not stretch it.
  host.WaitForInput(host.MonotonicUs() + wait_us);
  (void)TimeOfDayUs();  // the timer has moved on meanwhile
}

void Pc::DelayUnless(int delay_ms, int wake_fd, const std::function<bool()>& done) {
  ports.FlushLines();
  Present();
  // The cast comes before the multiplication so that a long delay cannot overflow an int.
  const std::int64_t deadline = host.MonotonicUs() + static_cast<std::int64_t>(delay_ms) * 1000;
  // Keys that arrive meanwhile go to the keyboard buffer and wait there; once it is full,
  // further keys are lost, as on a PC (and the wait does not keep waking for them).
  while (true) {
    Pump();
    if (keyboard.Full()) {
      host::KeyCode lost;
      while (host.PollKey(lost)) {
      }
    }
    // Pump has already run, so `done` sees the latest keys and bytes. With a delay of 0 the
    // deadline has passed at once and `done` is not asked.
    if (host.MonotonicUs() >= deadline || (done && done())) break;
    host.WaitForInputOrReadable(deadline, wake_fd);
  }
  ports.NoteHostTouched();
}

std::int64_t Pc::TimeOfDayUs() {
  Pump();
  std::int64_t local = host.LocalTimeUs() % kUsPerDay;
  ports.NoteHostTouched();
  // The remainder keeps the sign of a time before 1970: -1 becomes the last microsecond of the
  // day.
  if (local < 0) local += kUsPerDay;
  // what the lines have buffered goes out once every timer tick at least
  const std::uint32_t tick = TicksAtTimeOfDay(local);
  tick_count_ = tick;
  if (tick != tick_of_last_flush_) {
    tick_of_last_flush_ = tick;
    ports.FlushLines();
  }
  return local;
}

std::uint32_t Pc::TickCount() { return TicksAtTimeOfDay(TimeOfDayUs()); }

// Unlike TimeOfDayUs this does not pump, so it delivers no interrupts and leaves the tick count
// alone.
DosDate Pc::Date() {
  const std::int64_t local = host.LocalTimeUs();
  ports.NoteHostTouched();
  return DateOfLocalTime(local);
}

DosDate DateOfLocalTime(std::int64_t local) {
  // days since 1970-01-01 to the civil date (proleptic Gregorian)
  std::int64_t days = local / kUsPerDay;
  // Division rounds towards zero; this makes it round down, so -1 microsecond falls on day -1.
  if (local % kUsPerDay < 0) --days;
  DosDate d;
  d.day_of_week = static_cast<int>(((days % 7) + 11) % 7);  // 1970-01-01 was a Thursday
  // Years are counted from 1 March, which puts the leap day last. Day 0 gives z = 719468, era 4,
  // doe 135080, yoe 369, doy 306 and mp 10, hence day 1, month 1 and year 369 + 1600 + 1 = 1970.
  std::int64_t z = days + 719468;
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const std::int64_t doe = z - era * 146097;
  const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const std::int64_t mp = (5 * doy + 2) / 153;
  d.day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  d.month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  d.year = static_cast<int>(yoe + era * 400 + (d.month <= 2 ? 1 : 0));
  return d;
}

// The call is recorded before it is answered, so the trace holds AX and DX as the program passed
// them. Functions not handled here leave the registers unchanged.
void Pc::Intr(std::uint8_t vector, Registers& r) {
  interrupt_trace.Record(InterruptCall{vector, r.ax, r.dx});
  const MultitaskerAnswers& answers = settings.multitasker;
  switch (vector) {
    case interrupt::kVideo:
      if (r.ah() == video_function::kSetCursorShape) {
        cursor_shape = r.cx;
      } else if (r.ah() == video_function::kReadCursor) {
        r.cx = cursor_shape;
        // Row goes in the high byte and column in the low, both from 0: row 5, column 10 gives
        // 0x0409.
        r.dx = static_cast<std::uint16_t>(((console.ScreenRow() - 1) << 8) | (console.ScreenColumn() - 1));
      }
      break;
    case interrupt::kDos:
      if (r.ah() == dos_function::kSetDate) {
        // the DESQview probe passes an impossible date, which DOS refuses
        const bool desqview_probe = r.cx == kDesqviewProbeCx && r.dx == kDesqviewProbeDx;
        r.set_al(desqview_probe && answers.desqview ? 0x00 : kDateRefused);
      } else if (r.ah() == dos_function::kGetVersion) {
        r.set_al(answers.dos_major);
        r.set_ah(answers.dos_minor);
      } else if (r.ah() == dos_function::kSetVector) {
        cpu.vectors.Set(r.al(), FarPointer{r.ds, r.dx});
      } else if (r.ah() == dos_function::kGetVector) {
        const FarPointer handler = cpu.vectors.Get(r.al());
        r.es = handler.segment;
        r.bx = handler.offset;
      }
      break;
    case interrupt::kMultiplex:
      if (r.ax == multiplex_function::kWindowsEnhancedCheck) {
        r.set_al(answers.windows_1600_al);
      } else if (r.ax == multiplex_function::kReleaseTimeSlice) {
        r.set_al(kMultiplexNotSupported);  // nothing to release to
      }
      break;
    default:
      break;  // INT 15h idle calls and anything else: nothing to do on this host
  }
}

// Only leaves a trace entry; it does not sleep, as WaitForInterrupt does.
void Pc::HaltIdle() { interrupt_trace.Record(InterruptCall{kHaltIdleMarker, kHaltIdleAx, 0x0000}); }

// Handing out the pointer is what marks the screen as changed, even if the caller only reads. Ask
// again after a Present: writes through an older pointer do not set the mark.
std::uint8_t* Pc::VideoBytes(std::uint16_t segment, std::uint16_t offset) {
  if ((segment != kColourTextSegment && segment != kMonoTextSegment) || offset >= host::kScreenBytes) return nullptr;
  video.dirty = true;
  return video.bytes.data() + offset;
}

}  // namespace pc
