/*
 * Carries bytes between the caller's descriptors and two fixed queues, through a telnet codec when
 * UseTelnet has been called. Receive fills received_ through Pump, at most as often as the
 * readiness marks and a time interval allow; Send only queues where it can, and Flush does the
 * writing. NoteReady feeds in what a wait has found. Once gone_ or finished_ is set, no more is
 * read or written. Arrival, loss and regained room are kept as flags until they are asked for.
 */
#include "host/line/linux_descriptor_line.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <utility>

#include "host/ascii.h"

namespace host {

namespace {

// An interrupted call counts as "try later", so a signal is not mistaken for a lost caller.
bool WouldBlock(int error) { return error == EAGAIN || error == EWOULDBLOCK || error == EINTR; }

constexpr std::uint8_t kIac = 0xFF;  // telnet's escape, doubled in data
constexpr int kMsPerSecond = 1000;
constexpr std::int64_t kUsPerMs = 1000;

}  // namespace

DescriptorLine::DescriptorLine(int read_fd, DescriptorIo read_io, int write_fd, DescriptorIo write_io,
                               MonotonicClock now_us)
    : read_fd_(read_fd), read_io_(read_io), write_fd_(write_fd), write_io_(write_io), now_us_(std::move(now_us)) {
  // Calls the member, since the parameter has been moved from.
  last_read_us_ = now_us_();
}

DescriptorLine::~DescriptorLine() {
  // a derived line has put back what it changed (EndLine in its destructor); closing is left
  if (owns_read_fd_) close(read_fd_);
  // A descriptor used both ways must be closed only once: its number may already belong to
  // something else by the second close.
  if (owns_write_fd_ && write_fd_ != read_fd_) close(write_fd_);
}

void DescriptorLine::UseTelnet() {
  telnet_ = std::make_unique<TelnetCodec>();
  // A data byte of 0xFF is doubled on the wire, so one byte may need two places.
  one_byte_at_most_ = 2;
  staged_.resize(kStagedBytes);
  telnet_->Start(unsent_);
  Flush();
}

void DescriptorLine::Own(bool read_fd, bool write_fd) {
  owns_read_fd_ = read_fd;
  owns_write_fd_ = write_fd;
}

// Only the first call counts, so the loss is reported once. Unsent output is dropped, but
// received_ stays, and Receive can still hand out what came before the hang-up.
void DescriptorLine::Lose() {
  if (gone_) return;
  gone_ = true;
  loss_untold_ = true;
  unsent_.Clear();
  staged_count_ = staged_escapes_ = 0;
}

DescriptorLine::IoOutcome DescriptorLine::ReadSome(std::uint8_t* buffer, std::size_t size) {
  const ssize_t count = read_io_ == DescriptorIo::kSocket ? recv(read_fd_, buffer, size, MSG_DONTWAIT)
                                                          : read(read_fd_, buffer, size);
  if (count > 0) return {IoResult::kDone, static_cast<std::size_t>(count)};
  // This holds only for a size above 0, which is why Pump returns early when it has no room.
  if (count == 0) return {IoResult::kGone, 0};  // the end of input
  return {WouldBlock(errno) ? IoResult::kWouldBlock : IoResult::kGone, 0};
}

DescriptorLine::IoOutcome DescriptorLine::WriteSome(const std::uint8_t* data, std::size_t size) {
  // MSG_NOSIGNAL makes a send to a closed peer fail with an error instead of raising SIGPIPE.
  const ssize_t count = write_io_ == DescriptorIo::kSocket ? send(write_fd_, data, size, MSG_DONTWAIT | MSG_NOSIGNAL)
                                                           : write(write_fd_, data, size);
  if (count > 0) return {IoResult::kDone, static_cast<std::size_t>(count)};
  // Counted as blocked so that the loop in Flush ends instead of spinning.
  if (count == 0) return {IoResult::kWouldBlock, 0};
  return {WouldBlock(errno) ? IoResult::kWouldBlock : IoResult::kGone, 0};
}

void DescriptorLine::Pump() {
  readable_ = false;
  last_read_us_ = now_us_();
  if (gone_ || finished_) return;
  IoOutcome outcome{IoResult::kWouldBlock, 0};
  if (telnet_ != nullptr) {
    // answers go behind the door's bytes sent before them
    EncodeStaged();
    // what is read must fit as data and as answers, however it decodes
    const std::size_t answer_room = unsent_.Free();
    // The comparison keeps the unsigned subtraction from wrapping. While output is backed up the
    // room can be 0, and input then waits in the descriptor.
    const std::size_t room = std::min({received_.Free(), from_peer_.size(),
                                       answer_room > TelnetCodec::kHeldBytes ? answer_room - TelnetCodec::kHeldBytes : 0});
    if (room == 0) return;
    outcome = ReadSome(from_peer_.data(), room);
    const std::size_t before = received_.Size();
    if (outcome.bytes > 0) telnet_->Decode(from_peer_.data(), outcome.bytes, received_, unsent_);
    // a new window size reaches the door as the caller's request to draw the screen again
    if (received_.Free() > 0 && telnet_->TakeWindowChange()) received_.Push(&ascii::kRedrawRequest, 1);
    // Telnet negotiation alone adds nothing to received_, so it is not reported as an arrival.
    if (received_.Size() > before) arrival_untold_ = true;
  } else {
    const std::size_t room = received_.Free();
    if (room == 0) return;
    outcome = ReadSome(received_.Back(), room);
    received_.Commit(outcome.bytes);
    if (outcome.bytes > 0) arrival_untold_ = true;
  }
  if (outcome.result == IoResult::kGone) Lose();
}

std::size_t DescriptorLine::Receive(std::uint8_t* buffer, std::size_t max_bytes) {
  // Saves system calls: it reads only when the queue cannot fill the request and either a wait
  // reported input or the check interval has passed.
  if (received_.Size() < max_bytes && !gone_ && (readable_ || now_us_() - last_read_us_ >= kReadCheckIntervalUs)) {
    Pump();
  }
  const std::size_t taken = received_.Take(buffer, max_bytes);
  if (received_.Empty()) arrival_untold_ = false;
  return taken;
}

std::size_t DescriptorLine::Queue(const std::uint8_t* data, std::size_t length) {
  if (telnet_ != nullptr) return QueueForTelnet(data, length);
  return unsent_.Push(data, std::min(length, SendRoom()));
}

std::size_t DescriptorLine::QueueForTelnet(const std::uint8_t* data, std::size_t length) {
  std::size_t room = SendRoom();
  std::size_t taken = 0;
  for (; taken < length; ++taken) {
    const std::size_t escapes = data[taken] == kIac ? 1 : 0;
    // A doubled byte is taken whole or not at all. With room 3, the bytes 41 FF FF give 2 taken:
    // the first costs 1, the second 2, and the third finds no room.
    if (room < 1 + escapes) break;
    room -= 1 + escapes;
    if (staged_count_ == staged_.size()) EncodeStaged();  // the room stays: the bytes only move
    staged_[staged_count_++] = data[taken];
    staged_escapes_ += escapes;
  }
  return taken;
}

void DescriptorLine::EncodeStaged() {
  if (staged_count_ == 0) return;
  // the room counted for them is there: unsent_ has kAnswerReserveBytes beyond kSendBufferBytes
  telnet_->Encode(staged_.data(), staged_count_, unsent_, unsent_.Free());
  staged_count_ = staged_escapes_ = 0;
}

std::size_t DescriptorLine::Send(const std::uint8_t* data, std::size_t length) {
  // the usual call, from the UART: one byte, and room for it
  if (length == 1 && HeldBytes() + one_byte_at_most_ <= kSendBufferBytes && !gone_ && !finished_) {
    if (telnet_ == nullptr) return unsent_.Push(data, 1);
    if (staged_count_ == staged_.size()) EncodeStaged();
    staged_[staged_count_++] = *data;
    staged_escapes_ += *data == kIac ? 1 : 0;
    return 1;
  }
  return SendSlowly(data, length);
}

std::size_t DescriptorLine::SendSlowly(const std::uint8_t* data, std::size_t length) {
  // Claims everything was taken, so that the sender does not wait on a line that is gone.
  if (gone_ || finished_) return length;
  std::size_t taken = Queue(data, length);
  if (taken < length) {
    Flush();
    if (gone_) return length;
    taken += Queue(data + taken, length - taken);
  }
  return taken;
}

void DescriptorLine::Flush() {
  // Looked at before writing, since the writes below may clear the full state. Room is then
  // reported only when unsent_ has emptied completely.
  if (!ClearToSend()) held_by_full_output_ = true;
  if (telnet_ != nullptr) EncodeStaged();
  while (!gone_ && !finished_ && !unsent_.Empty()) {
    const IoOutcome outcome = WriteSome(unsent_.Front(), unsent_.Size());
    unsent_.Drop(outcome.bytes);
    if (outcome.result == IoResult::kGone) {
      Lose();
      return;
    }
    if (outcome.result == IoResult::kWouldBlock) break;
  }
  if (held_by_full_output_ && unsent_.Empty()) {
    held_by_full_output_ = false;
    room_untold_ = true;
  }
}

LineWaitFds DescriptorLine::WaitFds() const {
  LineWaitFds fds;
  if (gone_ || finished_) return fds;
  fds.read_fd = read_fd_;
  fds.write_fd = write_fd_;
  // Asking for input with a full queue would make the wait return at once, again and again.
  fds.want_read = received_.Free() > 0;
  fds.want_write = HeldBytes() > 0;
  return fds;
}

void DescriptorLine::NoteReady(const LineReadiness& readiness) {
  // Nothing is read here; the mark lets the next Receive read without waiting for the interval.
  if (readiness.readable || readiness.hung_up) readable_ = true;
  // a hang-up with no room left to read up to the end of input is the end all the same
  if (readiness.hung_up && received_.Free() == 0) Lose();
  if (readiness.writable || readiness.hung_up) Flush();
}

// Reads and clears in one step, as do the two below, so an event is told once.
bool DescriptorLine::TakeArrival() { return std::exchange(arrival_untold_, false); }

bool DescriptorLine::TakeCarrierLoss() { return std::exchange(loss_untold_, false); }

bool DescriptorLine::TakeRoom() { return std::exchange(room_untold_, false); }

void DescriptorLine::Finish(std::int64_t drain_us) {
  if (finished_) return;
  Flush();
  const std::int64_t give_up_us = now_us_() + drain_us;
  while (!gone_ && !unsent_.Empty()) {
    const std::int64_t left_us = give_up_us - now_us_();
    if (left_us <= 0) break;
    pollfd fd{write_fd_, POLLOUT, 0};
    // Adding 1 keeps the last part of a millisecond from becoming a zero wait that spins: 400 us
    // left gives 1 ms, 2500 us gives 3 ms.
    const int wait_ms = static_cast<int>(std::min<std::int64_t>(left_us / kUsPerMs + 1, kMsPerSecond));
    if (poll(&fd, 1, wait_ms) < 0 && errno != EINTR) break;
    Flush();
  }
  EndLine();
}

void DescriptorLine::EndLine() {
  if (finished_) return;
  // Set before GiveBack, so that a repeated call cannot run it twice.
  finished_ = true;
  GiveBack();
}

}  // namespace host
