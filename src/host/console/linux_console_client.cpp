/*
 * Relays keys typed on a local terminal to a door over a Unix socket and draws the screens that
 * come back. RunConsoleClient calls Connect, OpenTerminal, then Step until it returns false, and
 * End last; Step needs both the socket and the terminal. In a Step, typed keys go through
 * QueueKeys into unsent_ and out to the socket, while ReadFrames feeds bytes to reader_ and
 * HandleFrame applies whole frames to screen_, which Step then draws. Finish records in end_ why
 * the console ended, which the loops test and End turns into a message and an exit status.
 */
#include "host/console/linux_console_client.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <span>

#include "host/console/linux_console_socket.h"
#include "host/system/linux_signals.h"

namespace host {

namespace {

// With 4096 bytes to a read, one step takes at most 64 KiB, so a door that sends without pause
// cannot keep Step from the keys and the drawing.
constexpr int kMaxReadsPerStep = 16;
constexpr int kSignalStatusBase = 128;
constexpr int kFailureStatus = 1;
constexpr std::int64_t kUsPerSecond = 1'000'000;
constexpr long kNsPerUs = 1000;
// The longest sleep of RunConsoleClient; a key, a frame, a resize or a signal ends it early.
constexpr std::int64_t kLongestStepUs = 60 * kUsPerSecond;

std::int64_t MonotonicNowUs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<std::int64_t>(now.tv_sec) * kUsPerSecond + now.tv_nsec / kNsPerUs;
}

std::string ConnectFailure(const std::string& path, int error) {
  switch (error) {
    case ENOENT:
      return "no door listens on " + path + " (there is no such socket)";
    case ECONNREFUSED:
      return "no door listens on " + path + " (nothing answers there: the door has ended, or it is not a socket)";
    case EACCES:
    case EPERM:
      return "cannot attach to " + path + ": " + std::strerror(error) +
             " (the console is for the door's own user and root)";
    // A nonblocking connect to a Unix socket fails so when the listener's backlog is full, which
    // passes; hence the advice to try again.
    case EAGAIN:
      return "the door at " + path + " takes no more connections now; try again";
    default:
      return "cannot attach to " + path + ": " + std::strerror(error);
  }
}

}  // namespace

ConsoleClient::ConsoleClient(int input_fd, int output_fd, const char* terminal_type)
    : input_fd_(input_fd), output_fd_(output_fd), terminal_type_(terminal_type) {}

ConsoleClient::~ConsoleClient() {
  // given_back_ keeps the terminal from being given back twice when End has run already.
  if (terminal_ != nullptr && !given_back_) terminal_->GiveBack(ScreenImage{});
  if (socket_fd_ >= 0) close(socket_fd_);
}

bool ConsoleClient::Connect(const std::string& path, std::string& failure) {
  path_ = path;
  sockaddr_un address{};
  if (!UnixSocketAddress(path, address)) {
    failure = path.empty() ? std::string("no path of a door's console given")
                           : "the path " + path + " is too long for a Unix socket (at most " +
                                 std::to_string(LongestUnixSocketPath()) + " bytes)";
    return false;
  }
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    failure = std::string("cannot make a socket: ") + std::strerror(errno);
    return false;
  }
  if (connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    failure = ConnectFailure(path, errno);
    close(fd);
    return false;
  }
  uid_t door_user = 0;
  // Checked before anything is sent, so no key reaches a door whose user is not accepted.
  // socket_fd_ is set only after this, which is why the failures here close fd themselves.
  if (!PeerUser(fd, door_user) || !ConsoleMayAttachTo(door_user)) {
    failure = "the door at " + path + " runs as another user (uid " + std::to_string(door_user) +
              "); the console attaches only to this user's doors and root's (root's console to any)";
    close(fd);
    return false;
  }
  socket_fd_ = fd;
  return true;
}

bool ConsoleClient::OpenTerminal(std::string& failure) {
  if (isatty(input_fd_) == 0 || isatty(output_fd_) == 0) {
    failure = "the console needs a terminal: standard input and output are not one";
    return false;
  }
  terminal_ = std::make_unique<SysopTerminal>(input_fd_, output_fd_, terminal_type_);
  if (!terminal_->Open()) {
    failure = "the console cannot drive this terminal: " + terminal_->OpenFailure();
    terminal_.reset();
    return false;
  }
  ShowAttaching();
  // only now: a console that cannot show the door must not take over from one that can
  unsent_.Push(frame_.data(), EncodeAttach(frame_.data()));
  SendQueued(socket_fd_, unsent_);  // a door that has gone meanwhile is seen by the first Step
  return true;
}

void ConsoleClient::ShowAttaching() {
  ConsoleScreen notice;
  const std::string text = "Attaching to the door at " + path_ + " ... (Ctrl-] detaches)";
  const std::size_t shown = std::min<std::size_t>(text.size(), kScreenColumns);
  // A cell is two bytes, character then attribute, so character i goes to byte i * 2 (the third to
  // byte 4) and the blank's attribute stays. Text beyond the 80 columns is cut.
  for (std::size_t i = 0; i < shown; ++i) notice.cells[i * 2] = static_cast<std::uint8_t>(text[i]);
  notice.cursor_column = static_cast<int>(std::min<std::size_t>(shown, kScreenColumns - 1));
  terminal_->Present(notice.Image());
  screen_changed_ = true;  // the door's first screen replaces the notice in full
}

// A frame is queued whole or not at all, since part of one would leave the door's reader out of
// step with the stream. Three keys need 4 + 3 x 2 = 10 bytes.
void ConsoleClient::QueueKeys(const std::array<KeyCode, kMaxKeysPerFrame>& keys, std::size_t count) {
  if (count == 0) return;
  const std::size_t length = EncodeKeys(std::span<const KeyCode>(keys.data(), count), frame_.data());
  if (unsent_.Free() >= length) {
    unsent_.Push(frame_.data(), length);
  } else {
    terminal_->Bell();  // the door takes no keys now (it runs a program, say): these are lost
  }
}

void ConsoleClient::TakeKeys(std::int64_t now_us) {
  std::array<KeyCode, kMaxKeysPerFrame> keys{};
  std::size_t count = 0;
  KeyCode key;
  // Keys are sent in batches as large as a frame allows: 40 waiting keys make a frame of 32 and
  // one of 8. Sending a full batch at once also keeps count inside the array.
  while (terminal_->PollKey(key, now_us)) {
    if (key.ascii == kConsoleDetachKey && key.scan == 0) {
      // Keys typed before Ctrl-] get one try at the socket here, as no later Step will send them.
      QueueKeys(keys, count);
      SendQueued(socket_fd_, unsent_);
      Finish(ConsoleClientEnd::kDetached);
      return;
    }
    keys[count++] = key;
    if (count == keys.size()) {
      QueueKeys(keys, count);
      count = 0;
    }
  }
  QueueKeys(keys, count);
}

void ConsoleClient::ReadFrames() {
  socket_readable_ = false;
  for (int reads = 0; reads < kMaxReadsPerStep && end_ == ConsoleClientEnd::kRunning; ++reads) {
    std::size_t count = 0;
    const SocketRead read = ReadSocket(socket_fd_, received_.data(), received_.size(), count);
    if (read == SocketRead::kNone) return;
    if (read == SocketRead::kGone) {
      Finish(ConsoleClientEnd::kDoorGone, reader_.MidFrame() ? "in the middle of a frame" : "");
      return;
    }
    std::size_t at = 0;
    // One read can hold several frames and Take stops after each: a welcome (6 bytes) and a bell
    // (4) in one read of 10 take two passes. After a goodbye the rest is left alone.
    while (at < count && end_ == ConsoleClientEnd::kRunning) {
      at += reader_.Take(received_.data() + at, count - at);
      if (reader_.Fault() != FrameFault::kNone) {
        Finish(ConsoleClientEnd::kBadFrame, reader_.FaultText());
        return;
      }
      if (reader_.HasFrame()) {
        // The payload is a view into the reader's buffer, so it is used before Next; until Next,
        // Take would take nothing and this loop would not advance.
        HandleFrame();
        reader_.Next();
      }
    }
  }
  socket_readable_ = true;  // more may be there: read on at the next step
}

void ConsoleClient::HandleFrame() {
  const std::span<const std::uint8_t> payload = reader_.Payload();
  switch (reader_.Type()) {
    case ConsoleFrameType::kWelcome: {
      int columns = 0;
      int rows = 0;
      if (!DecodeWelcome(payload, columns, rows) || columns != kScreenColumns || rows != kScreenRows) {
        Finish(ConsoleClientEnd::kBadFrame, "a screen of " + std::to_string(columns) + " x " + std::to_string(rows) +
                                                "; this console shows 80 x 25");
        return;
      }
      welcomed_ = true;
      return;
    }
    case ConsoleFrameType::kScreen:
      if (!welcomed_) {
        Finish(ConsoleClientEnd::kBadFrame, "a screen before the welcome");
      } else if (!ApplyScreen(payload, screen_)) {
        Finish(ConsoleClientEnd::kBadFrame, "a screen frame whose cells or cursor are not on the screen");
      } else {
        screen_changed_ = true;
      }
      return;
    case ConsoleFrameType::kBell:
      terminal_->Bell();
      return;
    case ConsoleFrameType::kGoodbye: {
      std::uint8_t why = 0;
      std::string text;
      // A goodbye that does not decode leaves why at 0, which is no known code, and so ends as
      // kClosed, like a refusal or a code this console does not know.
      DecodeGoodbye(payload, why, text);
      if (why == static_cast<std::uint8_t>(ConsoleGoodbye::kDoorEnded)) {
        Finish(ConsoleClientEnd::kDoorEnded, text);
      } else if (why == static_cast<std::uint8_t>(ConsoleGoodbye::kReplaced)) {
        Finish(ConsoleClientEnd::kReplaced, text);
      } else {
        Finish(ConsoleClientEnd::kClosed, text);
      }
      return;
    }
    default:
      Finish(ConsoleClientEnd::kBadFrame, "a frame the console does not take");  // the reader lets none through
      return;
  }
}

// The first reason stands: when the socket closes after a goodbye, end_ still tells of the
// goodbye.
void ConsoleClient::Finish(ConsoleClientEnd why, const std::string& detail) {
  if (end_ != ConsoleClientEnd::kRunning) return;
  end_ = why;
  end_detail_ = detail;
}

bool ConsoleClient::Step(std::int64_t timeout_us) {
  if (end_ != ConsoleClientEnd::kRunning) return false;
  if (terminal_ == nullptr || socket_fd_ < 0) {
    Finish(ConsoleClientEnd::kDoorGone);
    return false;
  }
  if (const int signal_number = TakeTerminationSignal(); signal_number != 0) {
    end_signal_ = signal_number;
    Finish(ConsoleClientEnd::kSignal);
    return false;
  }
  const std::int64_t now_us = MonotonicNowUs();
  TakeKeys(now_us);
  if (end_ != ConsoleClientEnd::kRunning) return false;
  // Failing to send does not end the console by itself: a goodbye may still wait in the socket,
  // and ReadFrames then reports that instead of kDoorGone.
  if (!SendQueued(socket_fd_, unsent_)) socket_readable_ = true;  // the door has gone: reading tells how
  if (socket_readable_) ReadFrames();
  if (end_ != ConsoleClientEnd::kRunning) return false;
  // The notice has set screen_changed_ as well; without the welcomed_ test the still blank screen_
  // would wipe it at the first Step.
  if (screen_changed_ && welcomed_) {
    terminal_->Present(screen_.Image());
    screen_changed_ = false;
  }
  // Work that is already known must skip the wait, which could otherwise sleep through it for as
  // long as timeout_us.
  if (terminal_->KeysWaiting(now_us) || socket_readable_ || TerminationSignalPending()) return true;

  // Room to write is asked for only while bytes are queued; an idle socket is nearly always
  // writable and would end each wait at once.
  const LineWaitFds socket_wait[] = {LineWaitFds{socket_fd_, socket_fd_, true, !unsent_.Empty()}};
  LineReadiness socket_ready[1];
  const int terminal_fd = terminal_->InputClosed() ? -1 : terminal_->InputFd();
  const WaitOutcome outcome = wait_.WaitOnce(terminal_fd, socket_wait, socket_ready, timeout_us);
  if (terminal_fd >= 0) terminal_->NoteInput(outcome.terminal_readable, outcome.terminal_hung_up);
  if (socket_ready[0].readable || socket_ready[0].hung_up) socket_readable_ = true;
  if (outcome.terminal_hung_up) Finish(ConsoleClientEnd::kDetached);  // the sysop's terminal has gone
  return end_ == ConsoleClientEnd::kRunning;
}

int ConsoleClient::End(std::string& message) {
  if (!given_back_ && terminal_ != nullptr) {
    given_back_ = true;
    // Done before the message is returned, so that the caller prints it on the restored terminal.
    // Only after kDoorEnded is the door's screen left there.
    terminal_->GiveBack(end_ == ConsoleClientEnd::kDoorEnded ? screen_.Image() : ScreenImage{});
  }
  if (socket_fd_ >= 0) {
    close(socket_fd_);
    socket_fd_ = -1;
  }
  const std::string door = "the door at " + path_;
  const std::string detail = end_detail_.empty() ? "" : ": " + end_detail_;
  switch (end_) {
    case ConsoleClientEnd::kRunning:
    case ConsoleClientEnd::kDetached:
      message = "detached from " + door + "; the door goes on";
      return 0;
    case ConsoleClientEnd::kDoorEnded:
      message = door + " has ended";
      return 0;
    case ConsoleClientEnd::kReplaced:
      message = "another console has attached to " + door + "; this one is detached";
      return 0;
    case ConsoleClientEnd::kClosed:
      message = door + " closed the console" + detail;
      return kFailureStatus;
    case ConsoleClientEnd::kDoorGone:
      message = door + " has gone without a goodbye" + (end_detail_.empty() ? "" : " (" + end_detail_ + ")");
      return kFailureStatus;
    case ConsoleClientEnd::kBadFrame:
      message = door + " sent a bad frame (" + end_detail_ + "); detached";
      return kFailureStatus;
    case ConsoleClientEnd::kSignal:
      message.clear();
      return kSignalStatusBase + end_signal_;
  }
  return kFailureStatus;
}

int RunConsoleClient(const std::string& path, int input_fd, int output_fd, const char* terminal_type) {
  ConsoleClient client(input_fd, output_fd, terminal_type);
  std::string failure;
  if (!client.Connect(path, failure) || !client.OpenTerminal(failure)) {
    std::fprintf(stderr, "wallnote: %s\n", failure.c_str());
    return kFailureStatus;
  }
  // Step does the work and the waiting, so the loop has no body.
  while (client.Step(kLongestStepUs)) {
  }
  std::string message;
  const int status = client.End(message);
  if (!message.empty()) std::fprintf(stderr, "wallnote: %s\n", message.c_str());
  return status;
}

}  // namespace host
