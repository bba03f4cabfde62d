// The caller on the door's standard input and output, as BBS packages start native doors on
// Linux (usually on a pseudo-terminal). End of input, a hang-up and a read or write error
// are the caller's going.
//
// The descriptors are shared with the BBS, so the line does not make them non-blocking for
// everyone: a socket is read and written with MSG_DONTWAIT, a pipe or terminal is opened
// once more through /proc/self/fd to get a description of the line's own (only where that
// fails are the shared flags set, and put back at the end), and a regular file never waits.
// A terminal is put in raw mode (no echo, no line editing, no signal keys, no output
// processing: the caller's Ctrl-C is a key) and given back as it was found, on a crash too.
#pragma once

#include <termios.h>

#include <memory>
#include <string>

#include "host/line/linux_descriptor_line.h"

namespace host {

// One of the two descriptors as the line uses it.
struct StdioEnd {
  int fd = -1;                  // the descriptor the line reads or writes
  DescriptorIo io = DescriptorIo::kNonBlocking;
  bool owned = false;           // a reopened description of the line's own
  int shared_fd = -1;           // the descriptor as given
  bool flags_changed = false;   // the shared flags were made non-blocking
  int flags_at_start = 0;       // and are put back to these
  bool terminal = false;        // it is a terminal, put in raw mode
  termios modes_at_start{};     // the terminal's modes to put back
};

class StdioLine : public DescriptorLine {
 public:
  StdioLine(const StdioEnd& input, const StdioEnd& output, MonotonicClock now_us);
  ~StdioLine() override { EndLine(); }

 private:
  void GiveBack() override;

  StdioEnd input_;
  StdioEnd output_;
};

// The line on input_fd and output_fd (the door's 0 and 1); nullptr with the reason in
// `failure` when one of them is not open.
std::unique_ptr<StdioLine> OpenStdioLine(int input_fd, int output_fd, MonotonicClock now_us, std::string& failure);

}  // namespace host
