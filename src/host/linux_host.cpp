#include "host/linux_host.h"

#include <cstring>

#include "host/linux_program.h"

namespace host {

LinuxHost::LinuxHost(int input_fd, int output_fd, bool use_terminal, const char* terminal_type) {
  if (!use_terminal) return;
  terminal_ = std::make_unique<SysopTerminal>(input_fd, output_fd, terminal_type);
  if (!terminal_->Open()) terminal_.reset();
}

LinuxHost::~LinuxHost() {
  if (!finished_) Finish(LastPresented());
}

void LinuxHost::Present(const ScreenImage& screen) {
  if (screen.cells != nullptr) {
    std::memcpy(last_cells_.data(), screen.cells, kScreenBytes);
    last_cursor_column_ = screen.cursor_column;
    last_cursor_row_ = screen.cursor_row;
    last_cursor_visible_ = screen.cursor_visible;
    presented_ = true;
  }
  if (HasTerminal()) terminal_->Present(screen);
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
  if (HasTerminal()) terminal_->Bell();
}

bool LinuxHost::PollKey(KeyCode& key) { return HasTerminal() && terminal_->PollKey(key, clock_.MonotonicUs()); }

CallerLine* LinuxHost::OpenLine(int com_number, std::string& failure) {
  if (line_ != nullptr) return line_;
  failure = "no caller line behind COM" + std::to_string(com_number);
  return nullptr;
}

void LinuxHost::SetLine(CallerLine* line, std::vector<int> wait_fds) {
  line_ = line;
  line_wait_fds_ = std::move(wait_fds);
}

void LinuxHost::WaitForInput(std::int64_t deadline_monotonic_us) {
  while (true) {
    if (HasTerminal() && terminal_->KeysWaiting(clock_.MonotonicUs())) return;
    if (TerminationSignalPending()) return;
    const std::int64_t now_us = clock_.MonotonicUs();
    if (now_us >= deadline_monotonic_us) return;
    const int terminal_fd = HasTerminal() && !terminal_->InputClosed() ? terminal_->InputFd() : -1;
    const WaitOutcome outcome = wait_.WaitOnce(terminal_fd, line_wait_fds_, deadline_monotonic_us - now_us);
    if (outcome.failed) return;
    if (terminal_fd >= 0) terminal_->NoteInput(outcome.terminal_readable, outcome.terminal_hung_up);
    if (outcome.line_ready) return;
  }
}

int LinuxHost::RunProgram(const std::string& program, const std::vector<std::string>& arguments,
                          const std::string& working_directory, int& error_number) {
  if (HasTerminal()) terminal_->HandOver();
  const int result = RunForegroundProgram(program, arguments, working_directory, error_number);
  if (HasTerminal()) terminal_->TakeBack();
  return result;
}

void LinuxHost::Finish(const ScreenImage& last_screen) {
  if (finished_) return;
  finished_ = true;
  if (terminal_ != nullptr) terminal_->GiveBack(last_screen);
}

}  // namespace host
