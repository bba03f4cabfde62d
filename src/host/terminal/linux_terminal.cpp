#include "host/terminal/linux_terminal.h"

#include <curses.h>
#include <fcntl.h>
#include <langinfo.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "host/terminal/cell_style.h"
#include "host/system/linux_signals.h"

namespace host {

namespace {

constexpr int kEscDelayMs = 25;                     // tells a lone Esc from an escape sequence
constexpr std::int64_t kKeyCheckIntervalUs = 1000;  // how often a busy program looks for keys
constexpr std::size_t kMaxPendingKeys = 64;

// The locale's character type decides how ncurses writes and reads characters: UTF-8 is
// needed for the PC's glyphs.
void ChooseUtf8Locale() {
  std::setlocale(LC_CTYPE, "");
  if (std::strcmp(nl_langinfo(CODESET), "UTF-8") != 0) std::setlocale(LC_CTYPE, "C.UTF-8");
}

// A terminfo string capability of the current terminal; nullptr when it has none.
const char* StringCapability(const char* name) {
  const char* value = tigetstr(name);
  return value == reinterpret_cast<char*>(-1) ? nullptr : value;
}

// What a crash writes to leave the full-screen mode and show the cursor again.
std::string CrashResetText() {
  std::string text;
  for (const char* capability : {"sgr0", "cnorm", "rmkx", "rmcup"}) {
    if (const char* value = StringCapability(capability)) text += value;
  }
  return text;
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

SysopTerminal::SysopTerminal(int input_fd, int output_fd, const char* terminal_type)
    : input_fd_(input_fd), output_fd_(output_fd) {
  if (isatty(input_fd) == 0 || isatty(output_fd) == 0) return;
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
  screen_ = newterm(terminal_type, output_file, input_file);
  if (screen_ == nullptr) {
    std::fclose(input_file);
    std::fclose(output_file);
    const char* type = terminal_type != nullptr ? terminal_type : std::getenv("TERM");
    open_failure_ = std::string("cannot drive a terminal of type \"") + (type != nullptr ? type : "") + "\"";
    return;
  }
  input_file_ = input_file;
  output_file_ = output_file;
  set_term(screen_);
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
  decoder_ = KeyDecoder(LayoutOfTerminal(StringCapability("kf13")));
  drawing_.SetUp();
  drawing_.RedrawAll();
  ArmCrashRestore(input_fd_, output_fd_, have_termios_ ? &termios_at_start_ : nullptr, CrashResetText());
}

SysopTerminal::~SysopTerminal() {
  if (!given_back_) GiveBack(ScreenImage{});
  if (screen_ != nullptr) delscreen(screen_);
  if (input_file_ != nullptr) std::fclose(static_cast<FILE*>(input_file_));
  if (output_file_ != nullptr) std::fclose(static_cast<FILE*>(output_file_));
}

void SysopTerminal::Present(const ScreenImage& screen) {
  if (!Open()) return;
  drawing_.Take(screen);
  if (TakeResize()) {
    ApplyResize(true);
    return;
  }
  drawing_.DrawChanges();
}

void SysopTerminal::Bell() {
  if (Open()) beep();
}

void SysopTerminal::ApplyResize(bool ask_terminal_size) {
  winsize size{};
  if (ask_terminal_size && ioctl(output_fd_, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0) {
    resize_term(size.ws_row, size.ws_col);
  }
  drawing_.RedrawAll();
}

void SysopTerminal::Queue(const DecodedKeys& decoded) {
  for (std::size_t i = 0; i < decoded.count; ++i) pending_keys_.push_back(decoded.keys[i]);
  if (decoded.resized) ApplyResize(false);  // ncurses has resized itself
}

void SysopTerminal::DrainKeys(std::int64_t now_us) {
  input_ready_ = false;
  last_drain_us_ = now_us;
  ncurses_may_hold_keys_ = true;
  while (pending_keys_.size() < kMaxPendingKeys) {
    wint_t code = 0;
    const int status = wget_wch(stdscr, &code);
    if (status == ERR) {
      ncurses_may_hold_keys_ = false;
      Queue(decoder_.Idle());
      break;
    }
    Queue(decoder_.Take(CursesKey{status == KEY_CODE_YES, static_cast<std::uint32_t>(code)}));
  }
}

bool SysopTerminal::PollKey(KeyCode& key, std::int64_t now_us) {
  if (!Open()) return false;
  if (pending_keys_.empty() && (input_ready_ || now_us - last_drain_us_ >= kKeyCheckIntervalUs)) DrainKeys(now_us);
  if (pending_keys_.empty()) return false;
  key = pending_keys_.front();
  pending_keys_.pop_front();
  return true;
}

bool SysopTerminal::KeysWaiting(std::int64_t now_us) {
  if (!Open()) return false;
  if (TakeResize()) ApplyResize(true);
  // keys that ncurses holds already would not wake poll(); a drain that ended on "no key"
  // left none behind
  if (pending_keys_.empty() && (input_ready_ || ncurses_may_hold_keys_)) DrainKeys(now_us);
  return !pending_keys_.empty();
}

void SysopTerminal::NoteInput(bool readable, bool hung_up) {
  if (readable) input_ready_ = true;
  // a hung-up terminal stays readable for ever: stop waiting on it
  if (hung_up) input_closed_ = true;
}

void SysopTerminal::HandOver() {
  if (!Open()) return;
  set_term(screen_);
  def_prog_mode();
  endwin();
}

void SysopTerminal::TakeBack() {
  if (!Open()) return;
  reset_prog_mode();
  TakeResize();       // the size is asked for now in any case
  ApplyResize(true);  // the program drew over the screen, and the size may have changed
}

void SysopTerminal::RestoreTerminal() {
  if (screen_ == nullptr) return;
  DisarmCrashRestore();
  set_term(screen_);
  curs_set(1);
  endwin();
  if (have_termios_) {
    while (tcsetattr(input_fd_, TCSADRAIN, &termios_at_start_) != 0 && errno == EINTR) {
    }
  }
}

void SysopTerminal::GiveBack(const ScreenImage& last_screen) {
  if (given_back_) return;
  given_back_ = true;
  if (screen_ == nullptr) return;
  const std::string text = ScreenAsText(drawing_.palette(), last_screen.cells);
  RestoreTerminal();
  WriteAll(output_fd_, text);
}

}  // namespace host
