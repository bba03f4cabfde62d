/*
 * Ties the sysop's terminal, the console server and the lines behind the COM ports together behind
 * one host. OpenLine opens a line on first use and may block until a caller arrives or a
 * connection stands. Wait then pumps the open lines, sleeps on all descriptors together and hands
 * the readiness back to their owners. wait_lines_ and readiness_ are shared working arrays matched
 * by index, so they are rebuilt before each sleep. Finish, or else the destructor, ends the lines
 * and the terminal once, guarded by finished_.
 */
#include "host/linux_host.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <span>

#include "host/system/linux_program.h"
#include "host/line/linux_serial_line.h"
#include "host/line/linux_socket_line.h"
#include "host/line/linux_stdio_line.h"
#include "host/line/linux_tcp_connector.h"
#include "host/line/linux_tcp_listener.h"
#include "host/pc_text_attribute.h"

namespace host {

namespace {

constexpr std::uint8_t kCtrlC = 0x03;
// How long one sleep of the wait for a caller lasts at most; signals and keys end it early.
constexpr std::int64_t kCallerWaitStepUs = 1'000'000;

std::string PortName(int com_number) { return "COM" + std::to_string(com_number); }

}  // namespace

// has_terminal_type_ keeps a null terminal type apart from an empty one, since the stored string
// cannot tell them apart.
LinuxHost::LinuxHost(int input_fd, int output_fd, bool use_terminal, const char* terminal_type, ComLineChoices lines)
    : input_fd_(input_fd),
      output_fd_(output_fd),
      use_terminal_(use_terminal),
      has_terminal_type_(terminal_type != nullptr),
      terminal_type_(terminal_type != nullptr ? terminal_type : ""),
      line_choices_(std::move(lines)) {}

// Does nothing after Finish. Otherwise the lines are finished first and the terminal is given back
// with the last screen presented.
LinuxHost::~LinuxHost() {
  if (finished_) return;
  finished_ = true;
  for (auto& line : lines_) {
    if (line != nullptr) line->Finish(0);
  }
  if (terminal_ != nullptr) terminal_->GiveBack(LastPresented());
}

// Does not open anything, unlike OpenTerminal; null also when the terminal exists but is no longer
// open.
SysopTerminal* LinuxHost::ShownTerminal() const {
  return terminal_ != nullptr && terminal_->Open() ? terminal_.get() : nullptr;
}

// Opens the terminal on first need and tries just once: the flag is set before the attempt, so a
// failure is reported a single time. Once the caller owns standard input and output, or the host
// has finished, no attempt is made.
SysopTerminal* LinuxHost::OpenTerminal() const {
  if (!terminal_tried_ && use_terminal_ && !stdio_is_callers_ && !finished_) {
    terminal_tried_ = true;
    terminal_ = std::make_unique<SysopTerminal>(input_fd_, output_fd_,
                                                has_terminal_type_ ? terminal_type_.c_str() : nullptr);
    if (!terminal_->OpenFailure().empty()) {
      std::fprintf(stderr, "wallnote: %s; running without the sysop's screen\n", terminal_->OpenFailure().c_str());
    }
    if (!terminal_->Open()) terminal_.reset();
  }
  return ShownTerminal();
}

bool LinuxHost::HasTerminal() const { return OpenTerminal() != nullptr; }

// Asking can open the terminal as a side effect, through HasTerminal; TerminalShown is the
// question without one.
bool LinuxHost::HasSysopKeyboard() const { return HasTerminal() || console_.Listening(); }

bool LinuxHost::TerminalShown() const { return ShownTerminal() != nullptr; }

void LinuxHost::ClaimStdio() {
  // From here on OpenTerminal refuses to make a new terminal on descriptors that now belong to the
  // caller.
  stdio_is_callers_ = true;
  if (terminal_ != nullptr) {
    terminal_->GiveBack(ScreenImage{});
    terminal_.reset();
  }
}

void LinuxHost::Present(const ScreenImage& screen) {
  if (screen.cells != nullptr) {
    // The cells are copied so that LastPresented can still show them when the caller's own buffer
    // is gone. An image without cells leaves the copy alone but is still passed on below.
    std::memcpy(last_cells_.data(), screen.cells, kScreenBytes);
    last_cursor_column_ = screen.cursor_column;
    last_cursor_row_ = screen.cursor_row;
    last_cursor_visible_ = screen.cursor_visible;
    presented_ = true;
  }
  if (SysopTerminal* terminal = OpenTerminal()) terminal->Present(screen);
  console_.Present(screen);
}

// The image points into last_cells_, so it is valid while the host lives and its content changes
// with the next Present.
ScreenImage LinuxHost::LastPresented() const {
  ScreenImage image;
  image.cells = presented_ ? last_cells_.data() : nullptr;
  image.cursor_column = last_cursor_column_;
  image.cursor_row = last_cursor_row_;
  image.cursor_visible = last_cursor_visible_;
  return image;
}

void LinuxHost::Bell() {
  if (SysopTerminal* terminal = OpenTerminal()) terminal->Bell();
  console_.Bell();
}

bool LinuxHost::PollKey(KeyCode& key) {
  SysopTerminal* terminal = ShownTerminal();
  const std::int64_t now_us = clock_.MonotonicUs();
  // The terminal's keys come before the console's; the console is asked only when the terminal has
  // none.
  if (terminal != nullptr && terminal->PollKey(key, now_us)) return true;
  return console_.PollKey(key, now_us);
}

// Appends the console's descriptors to wait_lines_ and returns the index of the first. The array
// grows by the most the console can need and is then cut to what it filled in: with two lines
// present and one slot used, it returns 2 and leaves three entries.
std::size_t LinuxHost::AddConsoleWaitFds() {
  const std::size_t first = wait_lines_.size();
  wait_lines_.resize(first + ConsoleServer::kWaitSlots);
  const std::size_t count = console_.WaitFds(std::span<LineWaitFds>(wait_lines_).subspan(first));
  wait_lines_.resize(first + count);
  return first;
}

MonotonicClock LinuxHost::LineClock() {
  // The clock refers to this host, so a line that holds it must not outlive the host.
  return [this] { return clock_.MonotonicUs(); };
}

CallerLine* LinuxHost::OpenLine(int com_number, std::string& failure) {
  if (com_number < 1 || com_number > kComPorts) {
    failure = PortName(com_number) + ": there is no such port (COM1-COM4)";
    return nullptr;
  }
  std::unique_ptr<DescriptorLine>& line = lines_[static_cast<std::size_t>(com_number - 1)];
  std::unique_ptr<Utf8CallerLine>& utf8_line = utf8_lines_[static_cast<std::size_t>(com_number - 1)];
  // The wrapper is checked first: handing out the bare line under it would skip the conversion to
  // and from UTF-8. Repeated calls for a port return the same object.
  if (utf8_line != nullptr) return utf8_line.get();
  if (line != nullptr) return line.get();
  LineChoice& choice = line_choices_[static_cast<std::size_t>(com_number - 1)];
  const LineHint& hint = hints_[static_cast<std::size_t>(com_number - 1)];
  if (choice.unset && hint.kind != LineHintKind::kNone) {
    std::string not_a_socket;
    const bool socket = HintedHandleMayBeASocket(hint) && CheckConnectedSocket(hint.handle, not_a_socket);
    // The result replaces the stored choice, so that the search for another stdio line in
    // OpenChosenLine sees what this port really became.
    choice = HintedLineChoice(choice, hint, socket);
  }
  // Starts as the reason the setting was rejected; if the setting was good, opening the line
  // supplies the reason instead.
  std::string why = choice.failure;
  if (choice.Ok()) line = OpenChosenLine(com_number, choice.setting, why);
  if (line == nullptr) {
    failure = PortName(com_number) + ": " + why;
    if (choice.unset) failure += " (" + LineSettingName(com_number) + " chooses the line behind the port)";
    return nullptr;
  }
  if (choice.setting.ChosenCharset() == Charset::kUtf8) {
    // The wrapper holds a reference to the line, which stays in lines_, where Wait pumps it and
    // Finish ends it.
    utf8_line = std::make_unique<Utf8CallerLine>(*line);
    return utf8_line.get();
  }
  return line.get();
}

void LinuxHost::SetLineHint(int com_number, const LineHint& hint) {
  // A hint for a port outside the range is ignored. It has to be set before OpenLine opens the
  // port, as an open line is returned without looking at hints.
  if (com_number >= 1 && com_number <= kComPorts) hints_[static_cast<std::size_t>(com_number - 1)] = hint;
}

std::unique_ptr<DescriptorLine> LinuxHost::OpenChosenLine(int com_number, const LineSetting& setting,
                                                         std::string& failure) {
  switch (setting.kind) {
    case LineKind::kStdio: {
      // One port at most can use standard input and output. The port being opened has no line yet,
      // so it cannot match itself.
      for (std::size_t i = 0; i < lines_.size(); ++i) {
        const LineChoice& other = line_choices_[i];
        if (lines_[i] != nullptr && other.Ok() && other.setting.kind == LineKind::kStdio) {
          failure = "standard input and output are the line behind " + PortName(static_cast<int>(i) + 1) + " already";
          return nullptr;
        }
      }
      // Comes before the opening, so that the sysop's terminal has let go of the descriptors when
      // the line takes them over.
      ClaimStdio();
      return OpenStdioLine(input_fd_, output_fd_, LineClock(), failure);
    }
    case LineKind::kTelnetSocket:
    case LineKind::kRawSocket:
      return OpenSocketLine(setting.fd, setting.kind == LineKind::kTelnetSocket, false, LineClock(), failure);
    case LineKind::kTcpListen: {
      const int caller = WaitForCaller(com_number, setting, failure);
      if (caller < 0) return nullptr;
      // Someone who calls in is spoken to in telnet whatever the setting says, while the outgoing
      // connection below follows setting.telnet.
      return std::make_unique<SocketLine>(caller, true, true, LineClock());
    }
    case LineKind::kTcpConnect: {
      const int bbs = ConnectToBbs(setting, failure);
      if (bbs < 0) return nullptr;
      return std::make_unique<SocketLine>(bbs, setting.telnet, true, LineClock());
    }
    case LineKind::kSerialDevice:
      return OpenSerialLine(setting.device_path, LineClock(), failure);
  }
  failure = "unknown kind of line";
  return nullptr;
}

void LinuxHost::ShowNotice(const std::string& text) {
  if (OpenTerminal() == nullptr) {
    std::fprintf(stderr, "wallnote: %s\n", text.c_str());
    return;
  }
  std::array<std::uint8_t, kScreenBytes> cells{};
  // A cell is two bytes, the character and then its attribute, hence the step of 2 here and the i
  // * 2 below.
  for (std::size_t at = 0; at < cells.size(); at += 2) {
    cells[at] = ' ';
    cells[at + 1] = kLightGreyOnBlack;
  }
  // One column is kept free, so the cursor placed right after the text still lies on the row.
  const std::size_t shown = std::min<std::size_t>(text.size(), kScreenColumns - 1);
  for (std::size_t i = 0; i < shown; ++i) cells[i * 2] = static_cast<std::uint8_t>(text[i]);
  // Going through Present also shows the notice on the console and makes it the last screen
  // presented.
  Present(ScreenImage{cells.data(), static_cast<int>(shown), 0, true});
}

// Blocks until a caller is taken, a signal ends the wait or something fails, and returns the
// socket or -1 with the reason. The listener is local, so listening stops on every return,
// including the one with a caller.
int LinuxHost::WaitForCaller(int com_number, const LineSetting& setting, std::string& failure) {
  TcpListener listener;
  if (!listener.Listen(setting.address, setting.port, failure)) return -1;
  ShowNotice(PortName(com_number) + ": waiting for a caller on " + listener.Where() + " (Ctrl-C ends the wait)");
  if (listening_hook_) listening_hook_(listener.Port());
  const LineWaitFds listening[] = {LineWaitFds{listener.Fd(), -1, true, false}};
  while (true) {
    std::string take_failure;
    const int caller = listener.TakeCaller(take_failure);
    if (caller >= 0) return caller;
    // No caller and no reason means that nobody is waiting yet, so the loop goes on to sleep.
    if (!take_failure.empty()) {
      failure = take_failure;
      return -1;
    }
    SysopTerminal* terminal = ShownTerminal();
    console_.KeysWaiting(clock_.MonotonicUs());
    KeyCode key;
    // Drains the keys typed during the wait; all but Ctrl-C are dropped. The signal check comes
    // after this loop, so a Ctrl-C can end the wait in the same pass.
    while (PollKey(key)) {
      if (key.ascii == kCtrlC) std::raise(SIGINT);  // the sysop's terminal is raw: Ctrl-C is a key
    }
    if (TerminationSignalPending()) {
      failure = "the wait for a caller on " + listener.Where() + " was ended by a signal";
      return -1;
    }
    // Rebuilt on each pass because the console's descriptors are appended after it: the listener
    // is slot 0 and the console starts at slot 1.
    wait_lines_.assign(std::begin(listening), std::end(listening));
    const std::size_t console_first = AddConsoleWaitFds();
    readiness_.resize(wait_lines_.size());
    // A terminal whose input has closed is left out with -1, as a closed descriptor would keep
    // reporting itself ready.
    const int terminal_fd = terminal != nullptr && !terminal->InputClosed() ? terminal->InputFd() : -1;
    const WaitOutcome outcome = wait_.WaitOnce(terminal_fd, wait_lines_, readiness_, kCallerWaitStepUs);
    if (outcome.failed) {
      failure = std::string("the wait for a caller failed: ") + std::strerror(errno);
      return -1;
    }
    if (terminal_fd >= 0) terminal->NoteInput(outcome.terminal_readable, outcome.terminal_hung_up);
    console_.NoteReady(std::span<const LineReadiness>(readiness_).subspan(console_first));
  }
}

int LinuxHost::ConnectToBbs(const LineSetting& setting, std::string& failure) {
  TcpConnector connector;
  if (!connector.Start(setting.address, setting.port, failure)) return -1;
  const std::int64_t deadline_us = clock_.MonotonicUs() + connect_timeout_us_;
  while (true) {
    const int connected = connector.TakeConnection(failure);
    // A result of -1 with an empty failure means the connection is still being made, and the loop
    // waits on.
    if (connected >= 0 || !failure.empty()) return connected;
    if (TerminationSignalPending()) {
      failure = "the connection to " + connector.Where() + " was ended by a signal";
      return -1;
    }
    const std::int64_t now_us = clock_.MonotonicUs();
    if (now_us >= deadline_us) {
      // A timeout of whole seconds is told in seconds, any other in milliseconds: 20,000,000 gives
      // "20 s" and 1,500,000 gives "1500 ms".
      failure = "cannot connect to " + connector.Where() + ": no answer within " +
                (connect_timeout_us_ % 1'000'000 == 0 ? std::to_string(connect_timeout_us_ / 1'000'000) + " s"
                                                      : std::to_string(connect_timeout_us_ / 1000) + " ms");
      return -1;
    }
    // Waits for writing, not reading: a socket that is connecting becomes writable when the
    // attempt has succeeded or failed. The descriptor is asked for anew on each pass.
    wait_lines_.assign(1, LineWaitFds{-1, connector.Fd(), false, true});
    readiness_.resize(1);
    if (wait_.WaitOnce(-1, wait_lines_, readiness_, deadline_us - now_us).failed) {
      failure = std::string("the wait for the connection to ") + connector.Where() + " failed: " + std::strerror(errno);
      return -1;
    }
  }
}

// Returns on a key, a signal, news from a line, the deadline, the wake descriptor or a failed
// sleep. The deadline is checked after the pump, so even a call with a deadline already past moves
// the lines' data once. Readiness from a sleep does not end the wait by itself; the next pass
// finds out whether it brought anything.
void LinuxHost::Wait(std::int64_t deadline_monotonic_us, int wake_fd) {
  while (true) {
    SysopTerminal* terminal = ShownTerminal();
    if (KeyOrSignalWaiting(terminal)) return;
    if (PumpLines()) return;
    const std::int64_t now_us = clock_.MonotonicUs();
    if (now_us >= deadline_monotonic_us) return;
    if (SleepOnSources(terminal, deadline_monotonic_us - now_us, wake_fd)) return;
  }
}

bool LinuxHost::KeyOrSignalWaiting(SysopTerminal* terminal) {
  if (terminal != nullptr && terminal->KeysWaiting(clock_.MonotonicUs())) return true;
  if (console_.KeysWaiting(clock_.MonotonicUs())) return true;
  return TerminationSignalPending();
}

bool LinuxHost::PumpLines() {
  bool line_news = false;
  wait_lines_.clear();
  waited_lines_.clear();
  for (const auto& line : lines_) {
    if (line == nullptr) continue;
    line->Pump();
    line->Flush();
    // Each is taken, so that none is left to end the next wait at once.
    const bool arrival = line->TakeArrival();
    const bool carrier_loss = line->TakeCarrierLoss();
    const bool room = line->TakeRoom();
    if (arrival || carrier_loss || room) line_news = true;
    // Pushed in step with waited_lines_, so index i means the same line in both and, after the
    // sleep, in readiness_.
    wait_lines_.push_back(line->WaitFds());
    waited_lines_.push_back(line.get());
  }
  return line_news;
}

// Relies on PumpLines having just filled wait_lines_. The console's slots and then the wake
// descriptor are added behind the lines: with two lines and one console slot, the lines are 0 and
// 1, the console 2 and the wake slot 3. True tells Wait to return.
bool LinuxHost::SleepOnSources(SysopTerminal* terminal, std::int64_t timeout_us, int wake_fd) {
  const std::size_t console_first = AddConsoleWaitFds();
  const std::size_t wake_slot = wait_lines_.size();
  if (wake_fd >= 0) wait_lines_.push_back(LineWaitFds{wake_fd, -1, true, false});
  readiness_.resize(wait_lines_.size());
  const int terminal_fd = terminal != nullptr && !terminal->InputClosed() ? terminal->InputFd() : -1;
  const WaitOutcome outcome = wait_.WaitOnce(terminal_fd, wait_lines_, readiness_, timeout_us);
  // Ends the wait, since trying again could spin on the same error.
  if (outcome.failed) return true;
  if (terminal_fd >= 0) terminal->NoteInput(outcome.terminal_readable, outcome.terminal_hung_up);
  for (std::size_t i = 0; i < waited_lines_.size(); ++i) waited_lines_[i]->NoteReady(readiness_[i]);
  // The length stops short of the wake slot, which is not the console's.
  console_.NoteReady(std::span<const LineReadiness>(readiness_).subspan(console_first, wake_slot - console_first));
  // wake_fd is tested first because without it the wake slot does not exist and the index would be
  // past the end.
  return wake_fd >= 0 && (readiness_[wake_slot].readable || readiness_[wake_slot].hung_up);
}

int LinuxHost::RunProgram(const std::string& program, const std::vector<std::string>& arguments,
                          const std::string& working_directory, int& error_number) {
  // Output still queued for the callers is offered to their lines before the program takes over.
  for (const auto& line : lines_) {
    if (line != nullptr) line->Flush();
  }
  // The same pointer serves both calls, so a terminal that was handed over is the one taken back,
  // also when the program could not be run.
  SysopTerminal* terminal = ShownTerminal();
  if (terminal != nullptr) terminal->HandOver();
  const int result = RunForegroundProgram(program, arguments, working_directory, error_number);
  if (terminal != nullptr) terminal->TakeBack();
  return result;
}

void LinuxHost::Finish(const ScreenImage& last_screen) {
  if (finished_) return;
  // Set before anything is ended, so a later Finish or the destructor returns at once and
  // OpenTerminal opens no new terminal.
  finished_ = true;
  // The console falls back to the last presented screen when none is given; the terminal below
  // gets last_screen as it came.
  console_.Finish(last_screen.cells != nullptr ? last_screen : LastPresented());
  for (const auto& line : lines_) {
    if (line != nullptr) line->Finish();
  }
  if (terminal_ != nullptr) terminal_->GiveBack(last_screen);
}

}  // namespace host
