/*
 * Offers a door's screen to one console at a time over an owner-only Unix socket and collects that
 * console's keys. After Listen, WaitFds and NoteReady go in pairs around a wait, and KeysWaiting
 * accepts, reads and sends. A peer waits in joining_ until its attach frame moves it to attached_,
 * in place of the console there. Bytes pass from the socket through received and reader to Handle,
 * and keys on to keys_, which PollKey empties. Outwards, the wanted_ members hold the newest
 * screen and the sent_ ones what the console was last sent, so that only changes travel.
 */
#include "host/console/linux_console_server.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "host/console/linux_console_socket.h"

namespace host {

namespace {

constexpr int kBacklog = 4;
constexpr mode_t kOwnerOnlyUmask = 0177;  // the socket file gets mode 0600
constexpr int kMaxReadsPerService = 8;
constexpr int kMaxAcceptsPerService = 4;
constexpr std::int64_t kUsPerMs = 1000;
constexpr std::int64_t kUsPerSecond = 1'000'000;
constexpr long kNsPerUs = 1000;

bool WouldBlock(int error) { return error == EAGAIN || error == EWOULDBLOCK || error == EINTR; }

std::int64_t MonotonicNowUs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<std::int64_t>(now.tv_sec) * kUsPerSecond + now.tv_nsec / kNsPerUs;
}

enum class PathState { kFree, kStaleSocket, kTaken };

// What is at the path now: nothing, a socket of this user on which nothing listens any
// more (left by a door that was killed), or something that must stay, with the reason.
PathState Probe(const std::string& path, const sockaddr_un& address, std::string& failure) {
  struct stat status {};
  if (lstat(path.c_str(), &status) != 0) {
    if (errno == ENOENT) return PathState::kFree;  // a missing folder is told by bind
    failure = "cannot use " + path + ": " + std::strerror(errno);
    return PathState::kTaken;
  }
  if (!S_ISSOCK(status.st_mode)) {
    failure = path + " exists and is not a socket (only a stale socket of the door's own user is replaced)";
    return PathState::kTaken;
  }
  if (status.st_uid != geteuid()) {
    failure = path + " is a socket of another user (uid " + std::to_string(status.st_uid) + ")";
    return PathState::kTaken;
  }
  const int probe = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (probe < 0) {
    failure = std::string("cannot make a socket: ") + std::strerror(errno);
    return PathState::kTaken;
  }
  // The file alone does not tell whether a door still listens, so a connect does: refused means
  // that nobody does, success or EAGAIN (a full backlog) that somebody does. errno is saved before
  // close can change it.
  const int result = connect(probe, reinterpret_cast<const sockaddr*>(&address), sizeof address);
  const int error = errno;
  close(probe);
  if (result != 0 && error == ECONNREFUSED) return PathState::kStaleSocket;
  if (result == 0 || error == EAGAIN) {
    failure = "another program (another door?) listens on " + path + " already";
  } else {
    failure = "cannot tell whether anything listens on " + path + ": " + std::strerror(error);
  }
  return PathState::kTaken;
}

std::string BindFailure(const std::string& path, int error) {
  std::string text = "cannot listen on " + path + ": " + std::strerror(error);
  if (error == ENOENT || error == ENOTDIR) text += " (its folder does not exist)";
  if (error == EACCES || error == EPERM || error == EROFS) text += " (its folder cannot be written by the door's user)";
  if (error == EADDRINUSE) text += " (something else took the path meanwhile)";
  return text;
}

}  // namespace

ConsoleServer::Connection::~Connection() {
  if (fd >= 0) close(fd);
}

ConsoleServer::~ConsoleServer() { Close(); }

bool ConsoleServer::Listen(const std::string& given_path, std::string& failure) {
  if (Listening()) {
    failure = "the console listens on " + path_ + " already";
    return false;
  }
  if (given_path.empty()) {
    failure = "no path for the console's socket";
    return false;
  }
  std::error_code error;
  // An absolute path still names the socket when the process changes its folder later, which the
  // unlink in Close depends on.
  std::string path = std::filesystem::absolute(given_path, error).string();
  if (error) path = given_path;
  sockaddr_un address{};
  if (!UnixSocketAddress(path, address)) {
    failure = "the path " + path + " is too long for a Unix socket (at most " +
              std::to_string(LongestUnixSocketPath()) + " bytes)";
    return false;
  }
  switch (Probe(path, address, failure)) {
    case PathState::kTaken:
      return false;
    case PathState::kStaleSocket:
      if (unlink(path.c_str()) != 0 && errno != ENOENT) {
        failure = "cannot remove the stale socket " + path + ": " + std::strerror(errno);
        return false;
      }
      break;
    case PathState::kFree:
      break;
  }
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    failure = std::string("cannot make a socket: ") + std::strerror(errno);
    return false;
  }
  // the file is made owner-only from the start: no moment in which others could connect
  const mode_t umask_before = umask(kOwnerOnlyUmask);
  // The mask clears 0177 from the mode, leaving 0600 of 0777. It belongs to the whole process, so
  // it is put back whatever bind returned, and bind's errno is kept first.
  const int bound = bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
  const int bind_error = errno;
  umask(umask_before);
  if (bound != 0) {
    close(fd);
    failure = BindFailure(path, bind_error);
    return false;
  }
  struct stat status {};
  if (listen(fd, kBacklog) != 0 || lstat(path.c_str(), &status) != 0) {
    failure = "cannot listen on " + path + ": " + std::strerror(errno);
    unlink(path.c_str());
    close(fd);
    return false;
  }
  listen_fd_ = fd;
  path_ = path;
  socket_device_ = status.st_dev;
  socket_inode_ = status.st_ino;
  return true;
}

void ConsoleServer::Accept(std::int64_t now_us) {
  listen_readable_ = false;
  for (int accepted = 0; accepted < kMaxAcceptsPerService && listen_fd_ >= 0; ++accepted) {
    const int fd = accept4(listen_fd_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd < 0) {
      // none waiting, or one that gave up before it was taken; anything else lasts a while
      if (!WouldBlock(errno) && errno != ECONNABORTED && errno != EPROTO) {
        // An error such as running out of descriptors leaves the listener readable, so each wait
        // would end at once; WaitFds leaves the listener out until this time.
        accept_paused_until_us_ = now_us + kAcceptPauseUs;
      }
      return;
    }
    Slot connection = std::make_unique<Connection>(fd);
    uid_t peer = 0;
    if (!PeerUser(fd, peer) || !TrustedUser(peer)) {
      Drop(connection, ConsoleGoodbye::kRefused,
           "this console is for the door's own user (uid " + std::to_string(geteuid()) + ") and root");
      continue;
    }
    // One peer at a time may be joining, and the newest wins. The attached console is not touched
    // until an attach frame comes.
    if (joining_ != nullptr) Drop(joining_, ConsoleGoodbye::kReplaced, "another console is attaching");
    joining_ = std::move(connection);
    joining_->readable = true;  // its attach frame may have come with it
  }
}

void ConsoleServer::Serve(Slot* slot, std::int64_t now_us, bool may_read) {
  int reads = 0;
  // Each pass does the first thing that applies: handle a whole frame, feed held bytes to the
  // reader, or read the socket. Reading comes last, so new bytes are taken only when the old ones
  // are used up. With may_read false just the first two happen.
  while (*slot != nullptr) {
    Connection& connection = **slot;
    if (connection.reader.HasFrame()) {
      const Handled handled = Handle(slot);
      // A blocked frame stays in the reader for a later call. After a drop the connection is
      // destroyed and must not be touched.
      if (handled == Handled::kBlocked || handled == Handled::kDropped) return;
      // Handle has moved the connection out of joining_, which is null now; following it to
      // attached_ keeps the Next below from using a null slot.
      if (handled == Handled::kAttached) slot = &attached_;
      (*slot)->reader.Next();
      continue;
    }
    if (!connection.received.Empty()) {
      connection.received.Drop(connection.reader.Take(connection.received.Front(), connection.received.Size()));
      if (connection.reader.Fault() != FrameFault::kNone) {
        Drop(*slot, ConsoleGoodbye::kBadFrame, "bad frame: " + connection.reader.FaultText());
        return;
      }
      continue;
    }
    if (!may_read || reads >= kMaxReadsPerService) return;
    ++reads;
    connection.readable = false;
    connection.last_read_us = now_us;
    std::size_t count = 0;
    const SocketRead read = ReadSocket(connection.fd, connection.received.Back(), connection.received.Free(), count);
    if (read == SocketRead::kNone) return;
    if (read == SocketRead::kGone) {
      Forget(*slot);  // detached, or gone in the middle of a frame
      return;
    }
    connection.received.Commit(count);
  }
}

ConsoleServer::Handled ConsoleServer::Handle(Slot* slot) {
  Connection& connection = **slot;
  const bool joining = slot == &joining_;
  switch (connection.reader.Type()) {
    case ConsoleFrameType::kAttach:
      if (!joining) {
        Drop(*slot, ConsoleGoodbye::kBadFrame, "bad frame: a second attach frame");
        return Handled::kDropped;
      }
      // The old console goes only now, so a peer that connects and stays silent does not replace
      // it. Its goodbye must be sent before the welcome is encoded, as both use frame_.
      if (attached_ != nullptr) Drop(attached_, ConsoleGoodbye::kReplaced, "another console has attached");
      attached_ = std::move(joining_);
      // Makes SendScreenIfDue send the new console all 2000 cells, as nothing sent to another
      // console counts for it.
      sent_valid_ = false;
      Queue(*attached_, EncodeWelcome(frame_.data()));
      return Handled::kAttached;
    case ConsoleFrameType::kKeys: {
      std::array<KeyCode, kMaxKeysPerFrame> keys{};
      std::size_t count = 0;
      if (joining || !DecodeKeys(connection.reader.Payload(), keys, count)) {
        Drop(*slot, ConsoleGoodbye::kBadFrame, "bad frame: keys before the attach frame");
        return Handled::kDropped;
      }
      // Keys are taken by the whole frame: with one place left, a frame of two waits until PollKey
      // has made room.
      if (keys_.size() + count > kMaxPendingKeys) return Handled::kBlocked;  // the socket holds the rest
      keys_.insert(keys_.end(), keys.begin(), keys.begin() + static_cast<std::ptrdiff_t>(count));
      return Handled::kTaken;
    }
    default:
      break;  // the reader takes no other type from a console
  }
  Drop(*slot, ConsoleGoodbye::kBadFrame, "bad frame: a frame the door does not take");
  return Handled::kDropped;
}

void ConsoleServer::Drop(Slot& slot, ConsoleGoodbye why, const std::string& text) {
  if (slot == nullptr) return;
  if (!text.empty()) {
    const std::size_t length = EncodeGoodbye(why, text, frame_.data());
    if (slot->unsent.Free() >= length) slot->unsent.Push(frame_.data(), length);
    SendQueued(slot->fd, slot->unsent);  // as far as it goes now: nothing waits for a peer
  }
  Forget(slot);
}

void ConsoleServer::Forget(Slot& slot) {
  // What was sent describes the attached console's screen, so it lapses with that one and not with
  // a joining peer.
  if (slot != nullptr && slot.get() == attached_.get()) sent_valid_ = false;
  slot.reset();
}

void ConsoleServer::Queue(Connection& connection, std::size_t frame_length) {
  // A frame that does not fit is left out whole, as part of one would break the stream;
  // SendScreenIfDue checks for room itself so as not to lose a screen.
  if (connection.unsent.Free() >= frame_length) connection.unsent.Push(frame_.data(), frame_length);
}

bool ConsoleServer::Flush(Slot& slot) {
  if (slot == nullptr) return false;
  if (SendQueued(slot->fd, slot->unsent)) return true;
  Forget(slot);  // the console has gone
  return false;
}

void ConsoleServer::SendScreenIfDue() {
  if (attached_ == nullptr || !have_screen_) return;
  if (sent_valid_ && sent_cursor_column_ == wanted_cursor_column_ && sent_cursor_row_ == wanted_cursor_row_ &&
      sent_cursor_visible_ == wanted_cursor_visible_ && sent_cells_ == wanted_cells_) {
    return;
  }
  // The length is unknown until the frame is encoded, so room for the largest is required. Screens
  // presented meanwhile overwrite wanted_cells_, and a slow console gets just the newest.
  if (attached_->unsent.Free() < kMaxFrameBytes) return;  // sent once the console has taken more
  const ScreenImage wanted{wanted_cells_.data(), wanted_cursor_column_, wanted_cursor_row_, wanted_cursor_visible_};
  Queue(*attached_, EncodeScreen(sent_valid_ ? sent_cells_.data() : nullptr, wanted, frame_.data()));
  // Noted when queued, not when received: the stream keeps its order, so the next difference is
  // applied on top of this screen.
  sent_cells_ = wanted_cells_;
  sent_cursor_column_ = wanted_cursor_column_;
  sent_cursor_row_ = wanted_cursor_row_;
  sent_cursor_visible_ = wanted_cursor_visible_;
  sent_valid_ = true;
}

void ConsoleServer::Transmit() {
  // a flush can make room for a screen that had to wait, which is then flushed in its turn
  for (int round = 0; round < 2 && attached_ != nullptr; ++round) {
    SendScreenIfDue();
    if (!Flush(attached_)) break;
  }
  if (joining_ != nullptr && !joining_->unsent.Empty()) Flush(joining_);
}

void ConsoleServer::Present(const ScreenImage& screen) {
  if (finished_ || screen.cells == nullptr) return;
  std::memcpy(wanted_cells_.data(), screen.cells, kScreenBytes);
  wanted_cursor_column_ = screen.cursor_column;
  wanted_cursor_row_ = screen.cursor_row;
  wanted_cursor_visible_ = screen.cursor_visible;
  have_screen_ = true;
  Transmit();
}

void ConsoleServer::Bell() {
  if (attached_ == nullptr) return;
  Queue(*attached_, EncodeBell(frame_.data()));
  Flush(attached_);
}

bool ConsoleServer::PollKey(KeyCode& key, std::int64_t now_us) {
  // The second test reads the socket now and then without a report from NoteReady, so keys also
  // reach a door that polls without waiting in between.
  if (keys_.empty() && attached_ != nullptr &&
      (attached_->readable || now_us - attached_->last_read_us >= kReadCheckIntervalUs)) {
    Serve(&attached_, now_us, true);
  }
  if (keys_.empty()) return false;
  key = keys_.front();
  keys_.pop_front();
  if (attached_ != nullptr && attached_->reader.HasFrame()) Serve(&attached_, now_us, false);  // held keys fit now
  return true;
}

bool ConsoleServer::KeysWaiting(std::int64_t now_us) {
  now_us_ = now_us;
  // Accepting first lets a new peer's attach be handled in this same call, and Transmit last sends
  // its welcome and first screen.
  if (listen_readable_) Accept(now_us);
  Serve(&joining_, now_us, joining_ != nullptr && joining_->readable);
  Serve(&attached_, now_us, attached_ != nullptr && attached_->readable);
  Transmit();
  return !keys_.empty();
}

std::size_t ConsoleServer::WaitFds(std::span<LineWaitFds> out) {
  wait_slot_count_ = 0;
  const auto add = [&](WaitSlot kind, const LineWaitFds& fds) {
    if (wait_slot_count_ >= out.size() || wait_slot_count_ >= kWaitSlots) return;
    out[wait_slot_count_] = fds;
    wait_slots_[wait_slot_count_++] = kind;
  };
  if (listen_fd_ >= 0 && now_us_ >= accept_paused_until_us_) {
    add(WaitSlot::kListener, LineWaitFds{listen_fd_, -1, true, false});
  }
  const auto connection_fds = [](const Connection& connection) {
    // While a frame is held for lack of room in keys_, input is not waited for: it would end each
    // wait at once and nothing could be read.
    return LineWaitFds{connection.fd, connection.fd, !connection.reader.HasFrame(), !connection.unsent.Empty()};
  };
  if (joining_ != nullptr) add(WaitSlot::kJoining, connection_fds(*joining_));
  if (attached_ != nullptr) add(WaitSlot::kAttached, connection_fds(*attached_));
  return wait_slot_count_;
}

// Relies on the order that the last WaitFds noted: without a listener, entry 0 is the joining
// peer, if there is one. Sets flags only; KeysWaiting and PollKey do the reading. A hang-up counts
// as input so that a read finds the end.
void ConsoleServer::NoteReady(std::span<const LineReadiness> readiness) {
  for (std::size_t i = 0; i < wait_slot_count_ && i < readiness.size(); ++i) {
    const bool input = readiness[i].readable || readiness[i].hung_up;
    switch (wait_slots_[i]) {
      case WaitSlot::kListener:
        if (input) listen_readable_ = true;
        break;
      case WaitSlot::kJoining:
        if (joining_ != nullptr && input) joining_->readable = true;
        break;
      case WaitSlot::kAttached:
        if (attached_ != nullptr && input) attached_->readable = true;
        break;
    }
  }
  wait_slot_count_ = 0;
}

void ConsoleServer::Finish(const ScreenImage& last_screen, std::int64_t drain_us) {
  if (finished_) return;
  // Must come before finished_ is set, after which Present ignores its screen.
  Present(last_screen);
  finished_ = true;
  const std::int64_t deadline_us = MonotonicNowUs() + drain_us;
  bool said_goodbye = false;
  while (attached_ != nullptr) {
    SendScreenIfDue();
    // The goodbye follows the last screen, because a console leaves that screen on its terminal
    // once it hears that the door has ended.
    const bool screen_sent = !have_screen_ || (sent_valid_ && sent_cells_ == wanted_cells_);
    if (!said_goodbye && screen_sent) {
      const std::size_t length = EncodeGoodbye(ConsoleGoodbye::kDoorEnded, "the door has ended", frame_.data());
      if (attached_->unsent.Free() >= length) {
        attached_->unsent.Push(frame_.data(), length);
        said_goodbye = true;
      }
    }
    if (!Flush(attached_)) break;
    if (said_goodbye && attached_->unsent.Empty()) break;
    const std::int64_t left_us = deadline_us - MonotonicNowUs();
    if (left_us <= 0) break;
    pollfd entry{attached_->fd, POLLOUT, 0};
    // Rounded up: 1 us left waits (1 + 999) / 1000 = 1 ms, where rounding down would give 0 and
    // spin until the deadline.
    poll(&entry, 1, static_cast<int>((left_us + kUsPerMs - 1) / kUsPerMs));
  }
  Close();
}

void ConsoleServer::Close() {
  // Sends no goodbye. A second call finds listen_fd_ at -1 and leaves the path alone.
  finished_ = true;
  attached_.reset();
  joining_.reset();
  if (listen_fd_ >= 0) {
    close(listen_fd_);
    listen_fd_ = -1;
    // only the socket this door made: a path that something else has taken since stays
    struct stat status {};
    if (lstat(path_.c_str(), &status) == 0 && status.st_dev == socket_device_ && status.st_ino == socket_inode_) {
      unlink(path_.c_str());
    }
  }
}

}  // namespace host
