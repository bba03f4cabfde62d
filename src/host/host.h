// The host machine as the PC stand-in sees it: a clock, the sysop's terminal, the caller's
// line, one wait over all of them, termination signals and running a program. The Linux
// binding and the test fakes both implement this interface; nothing here knows about DOS.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace host {

// One key as the PC keyboard BIOS reports it: an ASCII code, or ascii 0 and a scan code
// for an extended key (function keys, cursor keys, Alt+letter).
struct KeyCode {
  std::uint8_t ascii = 0;
  std::uint8_t scan = 0;
};

inline constexpr int kScreenColumns = 80;
inline constexpr int kScreenRows = 25;
inline constexpr std::size_t kScreenBytes = kScreenColumns * kScreenRows * 2;

// What the sysop's terminal should show: 80 x 25 cells of (code page 437 character,
// PC text attribute), row by row, and the cursor (0-based column and row).
struct ScreenImage {
  const std::uint8_t* cells = nullptr;  // kScreenBytes bytes
  int cursor_column = 0;
  int cursor_row = 0;
  bool cursor_visible = true;
};

// The far end of a serial port: a serial tty, a telnet socket, stdio or a test script. The
// UART model pulls received bytes from it and pushes transmitted bytes into it; carrier and
// CTS come from it, DTR, RTS and the speed go to it. Nothing here ever waits.
class CallerLine {
 public:
  virtual ~CallerLine() = default;
  // Takes up to max_bytes received bytes; returns how many. Bytes not taken stay in the line.
  virtual std::size_t Receive(std::uint8_t* buffer, std::size_t max_bytes) = 0;
  // Offers bytes for sending; returns how many were taken: fewer while the line's output
  // buffer is full because the caller's side takes them more slowly.
  virtual std::size_t Send(const std::uint8_t* data, std::size_t length) = 0;
  // Pushes out what Send has buffered, as far as the line takes it now.
  virtual void Flush() = 0;
  // Carrier detect: false once the caller has gone (hung up, end of input, connection reset).
  virtual bool Carrier() = 0;
  // Clear to send: false while the line can take no more output.
  virtual bool ClearToSend() = 0;
  // Both modem inputs at one look, as the UART samples them for its modem status: clear to
  // send first, then carrier. A line may answer both at once more cheaply.
  struct ModemInputs {
    bool clear_to_send = false;
    bool carrier = false;
  };
  virtual ModemInputs SampleModemInputs() {
    const bool clear_to_send = ClearToSend();
    return ModemInputs{clear_to_send, Carrier()};
  }
  // The speed the port is programmed for, in bits per second; a serial device follows it,
  // other lines ignore it.
  virtual void SetSpeed(std::int32_t bits_per_second) = 0;
  // The modem control outputs as the UART drives them; a serial device sets its DTR and RTS
  // lines, other lines ignore them.
  virtual void SetModemControl(bool dtr, bool rts) = 0;
};

// What the BBS's drop file said about the line behind a port (DOOR32.SYS: its comm type and
// handle). The host follows it only for a port that no setting of its own names.
enum class LineHintKind {
  kNone,          // nothing said: the port's own line
  kTelnetHandle,  // a telnet caller on the socket `handle`, or on standard input and output
                  // when the handle is none (-1, 0) or names no connected socket
  kStdio,         // a caller on standard input and output, as BBSes on Linux start a door
};

struct LineHint {
  LineHintKind kind = LineHintKind::kNone;
  std::int32_t handle = -1;
};

// The serial ports COM1-COM4 that a line may stand behind.
inline constexpr int kComPorts = 4;

class Host {
 public:
  virtual ~Host() = default;

  // Microseconds on a clock that never jumps; used for delays and waits.
  virtual std::int64_t MonotonicUs() = 0;
  // The local wall-clock time as microseconds since 1970-01-01 00:00 local time.
  virtual std::int64_t LocalTimeUs() = 0;
  // How far the local time is ahead of UTC, in seconds, for this run.
  virtual std::int64_t UtcOffsetS() = 0;

  // True when the sysop's own terminal is attached: keys can arrive, the screen is shown,
  // and RunProgram can hand it to a program. A remote console (a screen and keys with no
  // terminal to hand over) does not count.
  virtual bool HasTerminal() const = 0;
  // True when a sysop can watch and type at all: on the door's own terminal, or on a console
  // that may attach at any time. A local session without one has nobody at its keyboard.
  virtual bool HasSysopKeyboard() const { return HasTerminal(); }
  // Takes one key typed on the sysop's terminal without waiting.
  virtual bool PollKey(KeyCode& key) = 0;
  // Brings the sysop's terminal up to date with the screen.
  virtual void Present(const ScreenImage& screen) = 0;
  // Sounds the terminal's bell.
  virtual void Bell() = 0;

  // The line behind serial port COM1-COM4 (com_number 1-4), opened on the first call and
  // the same object on later calls. nullptr when it cannot be opened, with a plain one-line
  // reason in `failure`.
  virtual CallerLine* OpenLine(int com_number, std::string& failure) = 0;
  // What the BBS told about the line behind COM<com_number>, given before the line is opened.
  // A host with one kind of line only has no use for it.
  virtual void SetLineHint(int /*com_number*/, const LineHint& /*hint*/) {}

  // Sleeps until the monotonic deadline, or less: returns early when a key or a line byte
  // is waiting, a line that was full can take output again, or a termination signal has
  // arrived.
  virtual void WaitForInput(std::int64_t deadline_monotonic_us) = 0;
  // As WaitForInput, and returns early too once the host descriptor `wake_fd` is readable: a
  // watch the waiter keeps, such as that of a file's closes (-1 for none). A host that cannot
  // watch it returns as WaitForInput does, and the waiter looks again then.
  virtual void WaitForInputOrReadable(std::int64_t deadline_monotonic_us, int wake_fd) {
    (void)wake_fd;
    WaitForInput(deadline_monotonic_us);
  }

  // The termination signal (one whose default action ends the process: SIGTERM, SIGINT,
  // SIGHUP, SIGQUIT, ...) that arrived, once; 0 when none.
  virtual int TakeSignal() = 0;

  // Runs a program with the terminal handed over to it and taken back afterwards.
  // Returns the program's exit status, or -1 with error_number set when it could not start.
  virtual int RunProgram(const std::string& program, const std::vector<std::string>& arguments,
                         const std::string& working_directory, int& error_number) = 0;

  // Gives the terminal back as it was found, leaving the last screen on it.
  virtual void Finish(const ScreenImage& last_screen) = 0;
};

}  // namespace host
