#include "host/linux_host.h"

#include <curses.h>
#include <fcntl.h>
#include <langinfo.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "host/cp437.h"

namespace host {

namespace {

// What the signal handlers leave for the host. A handler can reach nothing else, so this
// is the one piece of process-wide mutable state.
std::atomic<int> pending_signal{0};
std::atomic<bool> resized{false};
int wake_pipe[2] = {-1, -1};
static_assert(std::atomic<int>::is_always_lock_free && std::atomic<bool>::is_always_lock_free);

void OnSignal(int number) {
  const int saved_errno = errno;
  if (number == SIGWINCH) {
    resized.store(true);
  } else {
    pending_signal.store(number);
  }
  if (wake_pipe[1] >= 0) {
    const char byte = 0;
    [[maybe_unused]] const ssize_t written = write(wake_pipe[1], &byte, 1);
  }
  errno = saved_errno;
}

void DrainWakePipe() {
  char buffer[64];
  while (wake_pipe[0] >= 0 && read(wake_pipe[0], buffer, sizeof buffer) > 0) {
  }
}

constexpr int kMinimumColumns = kScreenColumns;
constexpr int kMinimumRows = kScreenRows;
constexpr int kEscDelayMs = 25;                  // tells a lone Esc from an escape sequence
constexpr std::int64_t kKeyCheckIntervalUs = 1000;  // how often a busy program looks for keys
constexpr std::size_t kMaxPendingKeys = 64;

constexpr std::uint8_t kKeyBackspace = 8;
constexpr std::uint8_t kKeyEnter = 13;
constexpr std::uint8_t kKeyEsc = 27;
constexpr std::uint8_t kKeyDel = 127;

// PC scan codes of the extended keys.
constexpr std::uint8_t kScanCtrlAt = 0x03;
constexpr std::uint8_t kScanShiftTab = 0x0F;
constexpr std::uint8_t kScanHome = 0x47;
constexpr std::uint8_t kScanUp = 0x48;
constexpr std::uint8_t kScanPgUp = 0x49;
constexpr std::uint8_t kScanLeft = 0x4B;
constexpr std::uint8_t kScanRight = 0x4D;
constexpr std::uint8_t kScanEnd = 0x4F;
constexpr std::uint8_t kScanDown = 0x50;
constexpr std::uint8_t kScanPgDn = 0x51;
constexpr std::uint8_t kScanIns = 0x52;
constexpr std::uint8_t kScanDel = 0x53;
constexpr std::uint8_t kScanAlt1 = 0x78;  // Alt+1-9 are 0x78-0x80, Alt+0 is 0x81
constexpr std::uint8_t kScanAlt0 = 0x81;

// Alt+letter scan codes, a to z: the keys' places on the PC keyboard.
constexpr std::uint8_t kAltLetterScan[26] = {
    0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17, 0x24, 0x25, 0x26, 0x32,
    0x31, 0x18, 0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C,
};

// Function keys with Shift, Ctrl or Alt come from ncurses as higher function keys, in sets
// of twelve as xterm numbers them: F13-F24 Shift, F25-F36 Ctrl, F49-F60 Alt.
constexpr int kFunctionKeysPerSet = 12;
constexpr int kFunctionKeySets = 5;
struct FunctionKeySet {
  int set;
  std::uint8_t f1_scan;   // F1-F10 follow on
  std::uint8_t f11_scan;  // F12 follows
};
constexpr FunctionKeySet kFunctionKeySet[] = {
    {0, 0x3B, 0x85}, {1, 0x54, 0x87}, {2, 0x5E, 0x89}, {4, 0x68, 0x8B}};

// Curses colour numbers of the PC colours 0-7: black, blue, green, cyan, red, magenta,
// brown, light grey.
constexpr short kCursesColour[8] = {COLOR_BLACK, COLOR_BLUE,    COLOR_GREEN,  COLOR_CYAN,
                                    COLOR_RED,   COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};
// The same colours as ANSI (ECMA-48) colour numbers, for printing the last screen.
constexpr int kAnsiColour[8] = {0, 4, 2, 6, 1, 5, 3, 7};

constexpr std::uint8_t kForegroundMask = 0x0F;
constexpr std::uint8_t kBrightBit = 0x08;
constexpr std::uint8_t kBackgroundMask = 0x70;
constexpr int kBackgroundShift = 4;
constexpr std::uint8_t kBlinkBit = 0x80;

constexpr int kPcForegrounds = 16;
constexpr int kPcBackgrounds = 8;

bool IsBlankGlyph(std::uint8_t character) { return character == ' ' || character == 0 || character == 0xFF; }

std::int64_t ClockUs(clockid_t clock, timespec& now) {
  clock_gettime(clock, &now);
  return static_cast<std::int64_t>(now.tv_sec) * 1000000 + now.tv_nsec / 1000;
}

// The locale's character type decides how ncurses writes and reads characters: UTF-8 is
// needed for the PC's glyphs.
void ChooseUtf8Locale() {
  std::setlocale(LC_CTYPE, "");
  if (std::strcmp(nl_langinfo(CODESET), "UTF-8") != 0) std::setlocale(LC_CTYPE, "C.UTF-8");
}

// What a crash needs to give the terminal back: set while the door drives the terminal, read
// only by the crash handler, which can use nothing but async-signal-safe calls.
struct CrashRestore {
  volatile sig_atomic_t armed = 0;
  int input_fd = -1;
  int output_fd = -1;
  bool have_termios = false;
  termios saved{};
  char reset[256] = {};
  std::size_t reset_length = 0;
};
CrashRestore crash_restore;
constexpr int kCrashSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
struct sigaction crash_previous[sizeof kCrashSignals / sizeof kCrashSignals[0]];

void OnCrash(int number) {
  if (crash_restore.armed != 0) {
    crash_restore.armed = 0;
    if (crash_restore.have_termios) tcsetattr(crash_restore.input_fd, TCSANOW, &crash_restore.saved);
    if (crash_restore.reset_length > 0) {
      const ssize_t ignored = write(crash_restore.output_fd, crash_restore.reset, crash_restore.reset_length);
      (void)ignored;
    }
  }
  // hand the signal on to whoever had it before (the default action, or a sanitizer's report)
  for (std::size_t i = 0; i < sizeof kCrashSignals / sizeof kCrashSignals[0]; ++i) {
    if (kCrashSignals[i] == number) sigaction(number, &crash_previous[i], nullptr);
  }
  raise(number);
}

// Appends a terminfo string capability to the crash reset text, if the terminal has it.
void AddResetCapability(const char* name) {
  char* value = tigetstr(name);
  if (value == nullptr || value == reinterpret_cast<char*>(-1)) return;
  const std::size_t length = std::strlen(value);
  if (crash_restore.reset_length + length >= sizeof crash_restore.reset) return;
  std::memcpy(crash_restore.reset + crash_restore.reset_length, value, length);
  crash_restore.reset_length += length;
}

// Arms the crash handler for this terminal: a crash puts the terminal modes back and leaves
// the full-screen mode, so the sysop's shell is usable again.
void ArmCrashRestore(int input_fd, int output_fd, bool have_termios, const termios& saved) {
  crash_restore.input_fd = input_fd;
  crash_restore.output_fd = output_fd;
  crash_restore.have_termios = have_termios;
  crash_restore.saved = saved;
  crash_restore.reset_length = 0;
  for (const char* capability : {"sgr0", "cnorm", "rmkx", "rmcup"}) AddResetCapability(capability);
  static bool installed = false;
  if (!installed) {
    installed = true;
    struct sigaction action {};
    action.sa_handler = OnCrash;
    sigemptyset(&action.sa_mask);
    for (std::size_t i = 0; i < sizeof kCrashSignals / sizeof kCrashSignals[0]; ++i) {
      sigaction(kCrashSignals[i], &action, &crash_previous[i]);
    }
  }
  crash_restore.armed = 1;
}

void WriteAll(int fd, const std::string& text) {
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    done += static_cast<std::size_t>(n);
  }
}

}  // namespace

void InstallSignalHandlers() {
  if (wake_pipe[0] < 0 && pipe2(wake_pipe, O_NONBLOCK | O_CLOEXEC) != 0) {
    wake_pipe[0] = wake_pipe[1] = -1;
  }
  struct sigaction action {};
  action.sa_handler = OnSignal;
  sigemptyset(&action.sa_mask);
  // SA_RESTART keeps blocking file and line calls elsewhere going; poll() is never restarted
  action.sa_flags = SA_RESTART;
  for (const int number : {SIGTERM, SIGINT, SIGHUP, SIGWINCH}) sigaction(number, &action, nullptr);
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGPIPE, &ignore, nullptr);
}

LinuxHost::LinuxHost(int input_fd, int output_fd, bool use_terminal)
    : input_fd_(input_fd), output_fd_(output_fd) {
  tzset();
  if (!use_terminal || isatty(input_fd) == 0 || isatty(output_fd) == 0) return;
  ChooseUtf8Locale();
  have_termios_ = tcgetattr(input_fd, &termios_at_start_) == 0;

  // ncurses gets copies of the descriptors, so closing its FILEs leaves ours open
  const int input_copy = fcntl(input_fd, F_DUPFD_CLOEXEC, 0);
  const int output_copy = fcntl(output_fd, F_DUPFD_CLOEXEC, 0);
  FILE* input_file = input_copy >= 0 ? fdopen(input_copy, "r") : nullptr;
  FILE* output_file = output_copy >= 0 ? fdopen(output_copy, "w") : nullptr;
  if (input_file == nullptr || output_file == nullptr) {
    if (input_file != nullptr) std::fclose(input_file); else if (input_copy >= 0) close(input_copy);
    if (output_file != nullptr) std::fclose(output_file); else if (output_copy >= 0) close(output_copy);
    return;
  }
  use_tioctl(TRUE);  // the terminal's own size wins over LINES and COLUMNS
  terminal_ = newterm(nullptr, output_file, input_file);
  if (terminal_ == nullptr) {
    std::fclose(input_file);
    std::fclose(output_file);
    const char* type = std::getenv("TERM");
    std::fprintf(stderr, "wallnote: cannot drive a terminal of type \"%s\"; running without the sysop's screen\n",
                 type != nullptr ? type : "");
    return;
  }
  input_file_ = input_file;
  output_file_ = output_file;
  set_term(terminal_);
  raw();  // Ctrl-C, Ctrl-Z and Ctrl-\ arrive as keys; signals come only from kill
  noecho();
  nonl();
  intrflush(stdscr, FALSE);
  keypad(stdscr, TRUE);
  nodelay(stdscr, TRUE);
  meta(stdscr, TRUE);
  set_escdelay(kEscDelayMs);
  scrollok(stdscr, FALSE);
  leaveok(stdscr, FALSE);
  SetUpColours();
  RedrawAll();
  ArmCrashRestore(input_fd_, output_fd_, have_termios_, termios_at_start_);
}

LinuxHost::~LinuxHost() {
  if (!finished_) Finish(LastPresented());
  if (terminal_ != nullptr) delscreen(terminal_);
  if (input_file_ != nullptr) std::fclose(static_cast<FILE*>(input_file_));
  if (output_file_ != nullptr) std::fclose(static_cast<FILE*>(output_file_));
}

std::int64_t LinuxHost::MonotonicUs() {
  timespec now{};
  return ClockUs(CLOCK_MONOTONIC, now);
}

std::int64_t LinuxHost::LocalTimeUs() {
  timespec now{};
  ClockUs(CLOCK_REALTIME, now);
  tm local{};
  localtime_r(&now.tv_sec, &local);
  return (static_cast<std::int64_t>(now.tv_sec) + local.tm_gmtoff) * 1000000 + now.tv_nsec / 1000;
}

void LinuxHost::SetUpColours() {
  if (has_colors() == FALSE) return;
  start_color();
  colours_ = true;
  bright_colours_ = COLORS >= kPcForegrounds && COLOR_PAIRS > kPcForegrounds * kPcBackgrounds;
  const int foregrounds = bright_colours_ ? kPcForegrounds : kPcForegrounds / 2;
  // pair 0 is fixed to the terminal's default colours, so a terminal with exactly 64 pairs
  // lacks one for the 64 combinations of 8 colours; black on black is the one left out
  spare_pair_ = COLOR_PAIRS > foregrounds * kPcBackgrounds;
  for (int background = 0; background < kPcBackgrounds; ++background) {
    for (int foreground = 0; foreground < foregrounds; ++foreground) {
      const int pair = background * foregrounds + foreground + (spare_pair_ ? 1 : 0);
      if (pair == 0) continue;
      const short fg = static_cast<short>(kCursesColour[foreground & 7] + ((foreground & kBrightBit) != 0 ? 8 : 0));
      init_pair(static_cast<short>(pair), fg, kCursesColour[background]);
    }
  }
}

void LinuxHost::DrawCell(int row, int column, std::uint8_t character, std::uint8_t pc_attribute) {
  int foreground = pc_attribute & kForegroundMask;
  const int background = (pc_attribute & kBackgroundMask) >> kBackgroundShift;
  attr_t attributes = (pc_attribute & kBlinkBit) != 0 ? A_BLINK : A_NORMAL;
  wchar_t text[2] = {static_cast<wchar_t>(Cp437ToUnicode(character)), L'\0'};
  short pair = 0;
  if (!colours_) {
    if ((foreground & kBrightBit) != 0) attributes |= A_BOLD;
    if (background != 0) attributes |= A_REVERSE;
    else if (foreground == 0) text[0] = L' ';
  } else {
    if (!bright_colours_ && (foreground & kBrightBit) != 0) {
      attributes |= A_BOLD;
      foreground &= ~kBrightBit;
    }
    if (!spare_pair_ && foreground == 0 && background == 0) {
      // no pair for black on black: a blank looks the same, dark grey becomes dim grey
      if ((attributes & A_BOLD) != 0) {
        attributes = (attributes & ~A_BOLD) | A_DIM;
      } else {
        text[0] = L' ';
      }
      foreground = 7;
    }
    const int foregrounds = bright_colours_ ? kPcForegrounds : kPcForegrounds / 2;
    pair = static_cast<short>(background * foregrounds + foreground + (spare_pair_ ? 1 : 0));
  }
  cchar_t cell{};
  setcchar(&cell, text, attributes, pair, nullptr);
  mvwadd_wch(stdscr, row, column, &cell);  // the bottom-right cell reports ERR yet is drawn
}

bool LinuxHost::TerminalLargeEnough() const {
  return getmaxy(stdscr) >= kMinimumRows && getmaxx(stdscr) >= kMinimumColumns;
}

void LinuxHost::DrawCells(bool everything) {
  for (int row = 0; row < kScreenRows; ++row) {
    for (int column = 0; column < kScreenColumns; ++column) {
      const std::size_t at = static_cast<std::size_t>(row * kScreenColumns + column) * 2;
      if (!everything && shown_cells_[at] == last_cells_[at] && shown_cells_[at + 1] == last_cells_[at + 1]) continue;
      DrawCell(row, column, last_cells_[at], last_cells_[at + 1]);
    }
  }
  shown_cells_ = last_cells_;
  shown_valid_ = true;
  const int visibility = last_cursor_visible_ ? 1 : 0;
  if (visibility != shown_cursor_visibility_) {
    curs_set(visibility);
    shown_cursor_visibility_ = visibility;
  }
  const int row = last_cursor_row_ < 0 ? 0 : (last_cursor_row_ >= kScreenRows ? kScreenRows - 1 : last_cursor_row_);
  const int column = last_cursor_column_ < 0 ? 0 : (last_cursor_column_ >= kScreenColumns ? kScreenColumns - 1 : last_cursor_column_);
  wmove(stdscr, row, column);
  wnoutrefresh(stdscr);
  doupdate();
}

void LinuxHost::DrawSizeNotice() {
  char text[160];
  std::snprintf(text, sizeof text,
                "Wallnote needs a terminal of at least %d x %d; this one is %d x %d. "
                "Make it larger to see the door.",
                kMinimumColumns, kMinimumRows, getmaxx(stdscr), getmaxy(stdscr));
  wattrset(stdscr, A_NORMAL);
  // wrapped at blanks, so that the numbers stay whole on a narrow terminal
  const int width = getmaxx(stdscr);
  const std::string notice(text);
  std::size_t start = 0;
  for (int row = 0; row < getmaxy(stdscr) && start < notice.size(); ++row) {
    std::size_t end = notice.size();
    if (end - start > static_cast<std::size_t>(width)) {
      end = notice.rfind(' ', start + static_cast<std::size_t>(width));
      if (end == std::string::npos || end <= start) end = start + static_cast<std::size_t>(width);
    }
    mvwaddnstr(stdscr, row, 0, notice.c_str() + start, static_cast<int>(end - start));
    start = end;
    while (start < notice.size() && notice[start] == ' ') ++start;
  }
  curs_set(0);
  shown_cursor_visibility_ = 0;
  shown_valid_ = false;
  wnoutrefresh(stdscr);
  doupdate();
}

void LinuxHost::RedrawAll() {
  werase(stdscr);
  clearok(curscr, TRUE);  // the terminal may show anything now: repaint all of it
  shown_valid_ = false;
  if (!TerminalLargeEnough()) {
    DrawSizeNotice();
    return;
  }
  DrawCells(true);
}

void LinuxHost::ApplyResize(bool ask_terminal_size) {
  winsize size{};
  if (ask_terminal_size && ioctl(output_fd_, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0) {
    resize_term(size.ws_row, size.ws_col);
  }
  RedrawAll();
}

void LinuxHost::Present(const ScreenImage& screen) {
  if (screen.cells != nullptr) {
    std::memcpy(last_cells_.data(), screen.cells, kScreenBytes);
    last_cursor_column_ = screen.cursor_column;
    last_cursor_row_ = screen.cursor_row;
    last_cursor_visible_ = screen.cursor_visible;
    presented_ = true;
  }
  if (!Active()) return;
  if (resized.exchange(false)) {
    ApplyResize(true);
    return;
  }
  if (!TerminalLargeEnough()) return;  // the size notice stays until the terminal grows
  DrawCells(!shown_valid_);
}

ScreenImage LinuxHost::LastPresented() const {
  ScreenImage image;
  image.cells = presented_ ? last_cells_.data() : nullptr;
  image.cursor_column = last_cursor_column_;
  image.cursor_row = last_cursor_row_;
  image.cursor_visible = last_cursor_visible_;
  return image;
}

void LinuxHost::Bell() {
  if (!Active()) return;
  beep();
}

void LinuxHost::SetLine(CallerLine* line, std::vector<int> wait_fds) {
  line_ = line;
  line_wait_fds_ = std::move(wait_fds);
}

void LinuxHost::DecodeKey(int status, std::uint32_t code) {
  const auto extended = [this](std::uint8_t scan) { pending_keys_.push_back(KeyCode{0, scan}); };
  if (status == KEY_CODE_YES) {
    const int key = static_cast<int>(code);
    if (key >= KEY_F(1) && key < KEY_F(1) + kFunctionKeySets * kFunctionKeysPerSet) {
      const int set = (key - KEY_F(1)) / kFunctionKeysPerSet;
      const int number = (key - KEY_F(1)) % kFunctionKeysPerSet;  // 0 is F1
      for (const FunctionKeySet& known : kFunctionKeySet) {
        if (known.set != set) continue;
        extended(static_cast<std::uint8_t>(number < 10 ? known.f1_scan + number : known.f11_scan + number - 10));
      }
      return;
    }
    switch (key) {
      case KEY_BACKSPACE: pending_keys_.push_back(KeyCode{kKeyBackspace, 0}); return;
      case KEY_ENTER: pending_keys_.push_back(KeyCode{kKeyEnter, 0}); return;
      case KEY_BTAB: extended(kScanShiftTab); return;
      case KEY_HOME: case KEY_FIND: case KEY_A1: extended(kScanHome); return;
      case KEY_END: case KEY_SELECT: case KEY_C1: extended(kScanEnd); return;
      case KEY_UP: extended(kScanUp); return;
      case KEY_DOWN: extended(kScanDown); return;
      case KEY_LEFT: extended(kScanLeft); return;
      case KEY_RIGHT: extended(kScanRight); return;
      case KEY_PPAGE: case KEY_A3: extended(kScanPgUp); return;
      case KEY_NPAGE: case KEY_C3: extended(kScanPgDn); return;
      case KEY_IC: extended(kScanIns); return;
      case KEY_DC: extended(kScanDel); return;
      case KEY_RESIZE: ApplyResize(false); return;  // ncurses has resized itself
      default: return;
    }
  }
  if (code == kKeyEsc) {
    DecodeEscape();
  } else if (code == kKeyDel || code == kKeyBackspace) {
    pending_keys_.push_back(KeyCode{kKeyBackspace, 0});
  } else if (code == 0) {
    pending_keys_.push_back(KeyCode{0, kScanCtrlAt});  // Ctrl-@: the PC reports it as an extended key
  } else if (code < kKeyDel) {
    pending_keys_.push_back(KeyCode{static_cast<std::uint8_t>(code), 0});  // Enter is CR under nonl()
  } else {
    std::uint8_t byte = 0;
    if (UnicodeToCp437(code, byte) && byte >= 0x80) pending_keys_.push_back(KeyCode{byte, 0});
  }
}

void LinuxHost::DecodeEscape() {
  // ncurses has already waited the escape delay for a sequence it knows; whatever it hands
  // over at once after the Esc came with it from the same key
  wint_t next = 0;
  const int status = wget_wch(stdscr, &next);
  if (status == ERR) {
    pending_keys_.push_back(KeyCode{kKeyEsc, 0});
    return;
  }
  if (status == OK && (next == L'[' || next == L'O')) {
    // a sequence the terminal description does not list: drop it whole instead of handing
    // its bytes over as typed keys; Esc O alone is Alt+O
    wint_t byte = 0;
    int following = wget_wch(stdscr, &byte);
    if (following == ERR && next == L'O') {
      pending_keys_.push_back(KeyCode{0, kAltLetterScan['o' - 'a']});
      return;
    }
    if (following == ERR) {
      pending_keys_.push_back(KeyCode{kKeyEsc, 0});
      pending_keys_.push_back(KeyCode{static_cast<std::uint8_t>(next), 0});
      return;
    }
    if (next == L'[') {
      // parameter and intermediate bytes, then one final byte
      while (following == OK && byte >= 0x20 && byte <= 0x3F) following = wget_wch(stdscr, &byte);
    }
    return;
  }
  if (status == OK && next >= L'a' && next <= L'z') {
    pending_keys_.push_back(KeyCode{0, kAltLetterScan[next - L'a']});
  } else if (status == OK && next >= L'A' && next <= L'Z') {
    pending_keys_.push_back(KeyCode{0, kAltLetterScan[next - L'A']});
  } else if (status == OK && next >= L'1' && next <= L'9') {
    pending_keys_.push_back(KeyCode{0, static_cast<std::uint8_t>(kScanAlt1 + (next - L'1'))});
  } else if (status == OK && next == L'0') {
    pending_keys_.push_back(KeyCode{0, kScanAlt0});
  } else {
    pending_keys_.push_back(KeyCode{kKeyEsc, 0});
    DecodeKey(status, static_cast<std::uint32_t>(next));
  }
}

void LinuxHost::DrainTerminalKeys() {
  input_ready_ = false;
  last_drain_us_ = MonotonicUs();
  ncurses_may_hold_keys_ = true;
  while (pending_keys_.size() < kMaxPendingKeys) {
    wint_t code = 0;
    const int status = wget_wch(stdscr, &code);
    if (status == ERR) {
      ncurses_may_hold_keys_ = false;
      break;
    }
    DecodeKey(status, static_cast<std::uint32_t>(code));
  }
}

bool LinuxHost::PollKey(KeyCode& key) {
  if (!Active()) return false;
  if (pending_keys_.empty() && (input_ready_ || MonotonicUs() - last_drain_us_ >= kKeyCheckIntervalUs)) {
    DrainTerminalKeys();
  }
  if (pending_keys_.empty()) return false;
  key = pending_keys_.front();
  pending_keys_.pop_front();
  return true;
}

void LinuxHost::WaitForInput(std::int64_t deadline_monotonic_us) {
  while (true) {
    if (Active()) {
      if (resized.exchange(false)) ApplyResize(true);
      // keys that ncurses holds already would not wake poll(); a drain that ended on "no
      // key" left none behind
      if (pending_keys_.empty() && (input_ready_ || ncurses_may_hold_keys_)) DrainTerminalKeys();
      if (!pending_keys_.empty()) return;
    }
    if (pending_signal.load() != 0) return;
    const std::int64_t now_us = MonotonicUs();
    if (now_us >= deadline_monotonic_us) return;

    pollfd fds[2 + 8];
    nfds_t count = 0;
    int terminal_slot = -1;
    if (Active() && !input_closed_) {
      terminal_slot = static_cast<int>(count);
      fds[count++] = pollfd{input_fd_, POLLIN, 0};
    }
    if (wake_pipe[0] >= 0) fds[count++] = pollfd{wake_pipe[0], POLLIN, 0};
    const nfds_t first_line_slot = count;
    for (const int fd : line_wait_fds_) {
      if (count == sizeof fds / sizeof fds[0]) break;
      fds[count++] = pollfd{fd, POLLIN, 0};
    }
    const std::int64_t wait_us = deadline_monotonic_us - now_us;
    const timespec timeout{static_cast<time_t>(wait_us / 1000000), static_cast<long>(wait_us % 1000000) * 1000};
    const int ready = ppoll(fds, count, &timeout, nullptr);
    if (ready < 0) {
      if (errno == EINTR) continue;
      return;
    }
    if (ready == 0) continue;  // the loop sees the deadline
    DrainWakePipe();
    if (terminal_slot >= 0) {
      const short events = fds[terminal_slot].revents;
      if ((events & POLLIN) != 0) input_ready_ = true;
      // a hung-up terminal stays readable for ever: stop waiting on it
      if ((events & (POLLHUP | POLLERR | POLLNVAL)) != 0) input_closed_ = true;
    }
    for (nfds_t i = first_line_slot; i < count; ++i) {
      if (fds[i].revents != 0) return;
    }
  }
}

int LinuxHost::TakeSignal() { return pending_signal.exchange(0); }

int LinuxHost::RunProgram(const std::string& program, const std::vector<std::string>& arguments,
                          const std::string& working_directory, int& error_number) {
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);

  int status_pipe[2];
  if (pipe2(status_pipe, O_CLOEXEC) != 0) {
    error_number = errno;
    return -1;
  }
  if (Active()) {
    set_term(terminal_);
    def_prog_mode();
    endwin();
  }
  // like system(): the keyboard's interrupt and quit now reach the program, not the door
  struct sigaction ignore {}, old_interrupt {}, old_quit {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGINT, &ignore, &old_interrupt);
  sigaction(SIGQUIT, &ignore, &old_quit);

  std::fflush(nullptr);  // nothing buffered may come out twice or after the program's output
  const pid_t child = fork();
  if (child == 0) {
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    for (const int number : {SIGINT, SIGQUIT, SIGTERM, SIGHUP, SIGWINCH, SIGPIPE}) sigaction(number, &fallback, nullptr);
    int failure = 0;
    if (!working_directory.empty() && chdir(working_directory.c_str()) != 0) {
      failure = errno;
    } else {
      execvp(program.c_str(), argv.data());
      failure = errno;
    }
    [[maybe_unused]] const ssize_t written = write(status_pipe[1], &failure, sizeof failure);
    _exit(127);
  }
  int result = -1;
  if (child < 0) {
    error_number = errno;
  } else {
    close(status_pipe[1]);
    status_pipe[1] = -1;
    int failure = 0;
    ssize_t got = 0;
    do {
      got = read(status_pipe[0], &failure, sizeof failure);
    } while (got < 0 && errno == EINTR);
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (got == static_cast<ssize_t>(sizeof failure)) {
      error_number = failure;
    } else if (WIFEXITED(status)) {
      result = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
      result = 128 + WTERMSIG(status);
    }
  }
  close(status_pipe[0]);
  if (status_pipe[1] >= 0) close(status_pipe[1]);
  sigaction(SIGINT, &old_interrupt, nullptr);
  sigaction(SIGQUIT, &old_quit, nullptr);

  if (Active()) {
    reset_prog_mode();
    resized.store(false);
    ApplyResize(true);  // the program drew over the screen, and the size may have changed
  }
  return result;
}

std::string LinuxHost::ScreenAsText(const ScreenImage& screen) const {
  std::string text;
  if (screen.cells == nullptr) return text;
  const auto cell_blank = [&](int row, int column) {
    const std::size_t at = static_cast<std::size_t>(row * kScreenColumns + column) * 2;
    return IsBlankGlyph(screen.cells[at]) && (screen.cells[at + 1] & kBackgroundMask) == 0;
  };
  int last_row = -1;
  for (int row = 0; row < kScreenRows; ++row) {
    for (int column = 0; column < kScreenColumns; ++column) {
      if (!cell_blank(row, column)) last_row = row;
    }
  }
  for (int row = 0; row <= last_row; ++row) {
    int end = kScreenColumns;
    while (end > 0 && cell_blank(row, end - 1)) --end;
    int current = -1;
    for (int column = 0; column < end; ++column) {
      const std::size_t at = static_cast<std::size_t>(row * kScreenColumns + column) * 2;
      const std::uint8_t attribute = screen.cells[at + 1];
      if (colours_ && attribute != current) {
        current = attribute;
        const int foreground = attribute & kForegroundMask;
        const int background = (attribute & kBackgroundMask) >> kBackgroundShift;
        const bool bright = (foreground & kBrightBit) != 0;
        text += "\x1b[0";
        if (bright && !bright_colours_) text += ";1";
        text += ';';
        text += std::to_string((bright && bright_colours_ ? 90 : 30) + kAnsiColour[foreground & 7]);
        text += ';';
        text += std::to_string(40 + kAnsiColour[background]);
        if ((attribute & kBlinkBit) != 0) text += ";5";
        text += 'm';
      }
      AppendUtf8(text, Cp437ToUnicode(screen.cells[at]));
    }
    if (colours_) text += "\x1b[0m";
    text += "\r\n";
  }
  return text;
}

void LinuxHost::RestoreTerminal() {
  if (terminal_ == nullptr) return;
  crash_restore.armed = 0;
  set_term(terminal_);
  curs_set(1);
  endwin();
  if (have_termios_) {
    while (tcsetattr(input_fd_, TCSADRAIN, &termios_at_start_) != 0 && errno == EINTR) {
    }
  }
}

void LinuxHost::Finish(const ScreenImage& last_screen) {
  if (finished_) return;
  finished_ = true;
  if (terminal_ == nullptr) return;
  const std::string text = ScreenAsText(last_screen);
  RestoreTerminal();
  WriteAll(output_fd_, text);
}

}  // namespace host
