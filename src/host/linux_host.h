// The host on Linux, composed of one piece per job: the clocks (linux_clock), the sysop's
// terminal with its key decoding and screen drawing (linux_terminal), the wait over every
// source of input (linux_wait), the signals and all process-wide state (linux_signals),
// running a program (linux_program) and the caller lines behind COM1-COM4 (linux_*_line,
// chosen by line_settings).
//
// The sysop's terminal and a stdio line cannot share standard input and output. Which one
// has them is decided here and only here (StdioIsTheCallers): once a port's stdio line is
// opened, the door runs without a sysop's terminal, its screen kept in memory and its keys
// coming from the caller alone. A stdio setting alone claims nothing: a local session never
// opens a port, and draws on the door's own terminal whatever WALLNOTE_COM<n> says. The
// terminal is opened lazily, on the first screen, bell or HasTerminal, and never once stdio
// is the caller's; a stdio line opened later takes standard input and output from a
// terminal already open.
//
// The sysop's console (linux_console_server, WALLNOTE_CONSOLE) is a second sysop's screen
// and keyboard beside the terminal, for a door without one: it is shown every screen, its
// keys come to PollKey as the terminal's do, and the waits sleep on its socket too. It is
// not a terminal: HasTerminal and RunProgram know only the door's own, which a program can
// be given; the console is a screen and keys (ConsoleAttached).
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "host/host.h"
#include "host/line/line_settings.h"
#include "host/system/linux_clock.h"
#include "host/console/linux_console_server.h"
#include "host/line/linux_descriptor_line.h"
#include "host/system/linux_signals.h"
#include "host/terminal/linux_terminal.h"
#include "host/system/linux_wait.h"
#include "host/line/utf8_line.h"

namespace host {

class LinuxHost : public Host {
 public:
  // The sysop's terminal is driven on input_fd / output_fd when both are terminals, when
  // use_terminal is set and no line is stdio, as the terminal type `terminal_type` (nullptr:
  // the one TERM names); otherwise the door runs without a sysop's screen (no keys, nothing
  // drawn). `lines` says what stands behind each COM port; a stdio line uses input_fd and
  // output_fd. The local time is read here, once: from then on it moves with the monotonic
  // clock. InstallSignalHandlers must have run before.
  explicit LinuxHost(int input_fd = 0, int output_fd = 1, bool use_terminal = true,
                     const char* terminal_type = nullptr, ComLineChoices lines = DefaultLineChoices());
  // Gives the terminal and the lines back if Finish has not done so (for example after an
  // exception), without waiting for output to drain.
  ~LinuxHost() override;
  LinuxHost(const LinuxHost&) = delete;
  LinuxHost& operator=(const LinuxHost&) = delete;

  std::int64_t MonotonicUs() override { return clock_.MonotonicUs(); }
  std::int64_t LocalTimeUs() override { return clock_.LocalTimeUs(); }
  std::int64_t UtcOffsetS() override { return clock_.UtcOffsetS(); }

  // Listens for the sysop's console on a Unix socket at `path`, from now until Finish.
  // False, with a plain reason in `failure`, when it cannot (see ConsoleServer::Listen).
  bool ListenForConsole(const std::string& path, std::string& failure) { return console_.Listen(path, failure); }
  // True while a console is attached.
  bool ConsoleAttached() const { return console_.Attached(); }

  // Opens the terminal if it may and has not been yet. A console does not count: it has a
  // screen and keys, but no terminal that a program could be given.
  bool HasTerminal() const override;
  // The terminal, or a console socket that is listening.
  bool HasSysopKeyboard() const override;
  // Keys of the terminal first, then the console's.
  bool PollKey(KeyCode& key) override;
  // To the terminal and to the console.
  void Present(const ScreenImage& screen) override;
  void Bell() override;

  // Opens the line that the port's setting names. A tcp: line waits here for its caller,
  // saying where it listens on the sysop's terminal (on standard error without one), until
  // a caller comes, a termination signal arrives or the sysop types Ctrl-C (taken as
  // SIGINT); a signal ends it with nullptr and stays pending, to end the door through its
  // end path. Failure reasons begin with "COM<n>: ".
  CallerLine* OpenLine(int com_number, std::string& failure) override;
  // A port without a WALLNOTE_COM<n> setting follows the BBS's hint when its line is opened:
  // a telnet handle that is a connected socket (above the standard streams) is that socket
  // in telnet; any other telnet handle (a file, a pipe, a listening socket, none) and a
  // stdio hint are the stdio line.
  void SetLineHint(int com_number, const LineHint& hint) override;

  // Sleeps on the terminal, the console, the signal pipe and every open line: returns when
  // a key, new line input, a caller's going, room in a line that was full or a termination
  // signal is there, or at the deadline. Buffered line output is flushed before it sleeps
  // and whenever the line can take more; a console's connecting, attaching, going and taking
  // the screen are dealt with meanwhile.
  void WaitForInput(std::int64_t deadline_monotonic_us) override { Wait(deadline_monotonic_us, -1); }
  // The same, with `wake_fd` among the descriptors slept on.
  void WaitForInputOrReadable(std::int64_t deadline_monotonic_us, int wake_fd) override {
    Wait(deadline_monotonic_us, wake_fd);
  }
  // Every signal whose default action ends the process, not only SIGTERM, SIGINT, SIGHUP.
  int TakeSignal() override { return TakeTerminationSignal(); }

  int RunProgram(const std::string& program, const std::vector<std::string>& arguments,
                 const std::string& working_directory, int& error_number) override;

  // Ends the terminal session (once; later calls do nothing), restores the terminal settings
  // found at start and prints the last screen as coloured text, so it stays readable. The
  // lines first get a moment to send what is buffered and are given back as found. An
  // attached console is sent the last screen and told that the door has ended, and the
  // console's socket is removed. HasTerminal is false from then on.
  void Finish(const ScreenImage& last_screen) override;

  // True while the door's screen is shown on a terminal (opened and not given back). Unlike
  // HasTerminal it opens nothing.
  bool TerminalShown() const;
  // True when the caller has standard input and output, so that no terminal is opened.
  bool StdioIsTheCallers() const { return stdio_is_callers_; }

  // A copy of the screen given to the last Present (cells is nullptr before the first).
  ScreenImage LastPresented() const;

  // Called when a tcp: line starts listening, with the port it listens on (tests connect).
  void SetListeningHook(std::function<void(std::uint16_t port)> hook) { listening_hook_ = std::move(hook); }

  // How long a connect: line waits for the BBS to answer before the line cannot be opened.
  static constexpr std::int64_t kConnectTimeoutUs = 10'000'000;
  // A shorter wait, for tests of a BBS that never answers.
  void SetConnectTimeoutUs(std::int64_t timeout_us) { connect_timeout_us_ = timeout_us; }

 private:
  // The wait of WaitForInput, and with `wake_fd` (-1 for none) also until it is readable.
  void Wait(std::int64_t deadline_monotonic_us, int wake_fd);
  // The steps of one pass of Wait. True when a key of the terminal or the console, or a
  // termination signal, is waiting.
  bool KeyOrSignalWaiting(SysopTerminal* terminal);
  // Moves every open line's input and output on and gathers their descriptors into
  // wait_lines_ (and the lines into waited_lines_); true when one has input, lost its caller
  // or has room again.
  bool PumpLines();
  // One sleep on the terminal, the lines gathered, the console and `wake_fd` (-1 for none)
  // for at most `timeout_us`, each told what is ready; true when the wait is over: it failed,
  // or `wake_fd` is readable.
  bool SleepOnSources(SysopTerminal* terminal, std::int64_t timeout_us, int wake_fd);
  SysopTerminal* OpenTerminal() const;  // opens it when it may; nullptr without one
  SysopTerminal* ShownTerminal() const;  // the open terminal, or nullptr; opens nothing
  // The console's descriptors for a wait, after those already in wait_lines_; returns where
  // they begin.
  std::size_t AddConsoleWaitFds();
  void ClaimStdio();
  std::unique_ptr<DescriptorLine> OpenChosenLine(int com_number, const LineSetting& setting, std::string& failure);
  int WaitForCaller(int com_number, const LineSetting& setting, std::string& failure);
  // The socket connected to the BBS's port for a connect: line, or -1 with the reason.
  int ConnectToBbs(const LineSetting& setting, std::string& failure);
  void ShowNotice(const std::string& text);
  MonotonicClock LineClock();

  SystemClockReadings clock_readings_;
  RunClock clock_{clock_readings_};
  int input_fd_;
  int output_fd_;
  bool use_terminal_;
  bool has_terminal_type_;
  std::string terminal_type_;
  ComLineChoices line_choices_;
  bool stdio_is_callers_ = false;

  mutable std::unique_ptr<SysopTerminal> terminal_;  // nullptr: not opened (yet), or none
  mutable bool terminal_tried_ = false;
  bool finished_ = false;
  InputWait wait_;
  ConsoleServer console_;

  std::array<std::uint8_t, kScreenBytes> last_cells_{};  // the screen of the last Present
  int last_cursor_column_ = 0;
  int last_cursor_row_ = 0;
  bool last_cursor_visible_ = true;
  bool presented_ = false;

  std::array<LineHint, kComPorts> hints_{};
  std::array<std::unique_ptr<DescriptorLine>, kComPorts> lines_;
  std::array<std::unique_ptr<Utf8CallerLine>, kComPorts> utf8_lines_;  // over lines_ for a UTF-8 caller
  std::vector<LineWaitFds> wait_lines_;  // for a wait: kept, so that a wait allocates nothing
  std::vector<LineReadiness> readiness_;
  std::vector<DescriptorLine*> waited_lines_;
  std::function<void(std::uint16_t)> listening_hook_;
  std::int64_t connect_timeout_us_ = kConnectTimeoutUs;
};

}  // namespace host
