// The door's end of the sysop's console: a Unix socket (WALLNOTE_CONSOLE) on which
// `wallnote --console` attaches from any terminal, to see the door's screen and type the
// sysop's keys, when the door has no terminal of its own to show them (its caller is on
// standard input and output, say). The console speaks the console protocol
// (console_protocol.h).
//
// Safety. The socket is made with mode 0600, so only its owner (and root) can connect, and
// each connection's credentials are checked again (the same user as the door, or root).
// Nothing but a stale socket of the door's own user, on which nothing listens any more, is
// ever replaced; the socket is removed when the door ends, unless something else has taken
// its path meanwhile. Nothing secret goes over it. The peer is never trusted: its frames
// are checked before they are used, buffers are fixed, a bad frame or a peer that vanishes
// mid-frame ends that connection alone, and nothing ever waits for the peer.
//
// One console is attached at a time. A new connection joins when its first frame, kAttach,
// has come; it then replaces the console attached before, which is told so. Keys come in
// the order typed and are held (at most kMaxPendingKeys; beyond that the socket holds them)
// until the door takes them. The screen is sent as it changes, the changed cells only;
// while the console takes it slowly, only the latest screen is sent once it can take more.
#pragma once

#include <sys/types.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <span>
#include <string>

#include "host/line/byte_queue.h"
#include "host/console/console_protocol.h"
#include "host/host.h"
#include "host/system/linux_wait.h"

namespace host {

class ConsoleServer {
 public:
  static constexpr std::size_t kMaxPendingKeys = 64;
  // Room for a few whole screens on their way to a console.
  static constexpr std::size_t kOutputBytes = 4 * kMaxFrameBytes;
  static constexpr std::size_t kReceiveBytes = 1024;
  // How often PollKey looks at the socket when no wait has seen it readable.
  static constexpr std::int64_t kReadCheckIntervalUs = 1000;
  // How long the listening socket is not watched after taking a connection failed for a
  // reason that does not go away by itself at once (no descriptor free, say): a wait would
  // otherwise wake at once, again and again.
  static constexpr std::int64_t kAcceptPauseUs = 1'000'000;
  // How long the end of the door waits for a console to take the last screen.
  static constexpr std::int64_t kDrainAtEndUs = 500'000;
  // Descriptors a wait watches at most: the listening socket, the attached console and
  // one that is joining.
  static constexpr std::size_t kWaitSlots = 3;

  ConsoleServer() = default;
  // Closes the connections and removes the socket, without waiting.
  ~ConsoleServer();
  ConsoleServer(const ConsoleServer&) = delete;
  ConsoleServer& operator=(const ConsoleServer&) = delete;

  // Listens on a Unix socket at `path` (made absolute against the current folder). False,
  // with a plain reason in `failure`, when the path is too long, exists and is not a stale
  // socket of this user, or its folder is missing or cannot be written.
  bool Listen(const std::string& path, std::string& failure);
  bool Listening() const { return listen_fd_ >= 0; }
  const std::string& Path() const { return path_; }
  // True while a console is attached.
  bool Attached() const { return attached_ != nullptr; }

  // The door's screen from now on: sent to the console as far as it differs from what the
  // console has.
  void Present(const ScreenImage& screen);
  void Bell();

  // Takes one key the console typed; the socket is read at most once every
  // kReadCheckIntervalUs (of the monotonic clock's now_us) unless a wait saw input.
  bool PollKey(KeyCode& key, std::int64_t now_us);
  // For a wait: takes what the last wait saw (new connections, frames, room for output)
  // and tells whether keys are waiting.
  bool KeysWaiting(std::int64_t now_us);
  // The descriptors to watch (into `out`, which has kWaitSlots entries); returns how many.
  std::size_t WaitFds(std::span<LineWaitFds> out);
  // What the wait saw on them, in the same order.
  void NoteReady(std::span<const LineReadiness> readiness);

  // The end of the door: sends the last screen and says goodbye to the console, waiting up
  // to drain_us for it to take them, closes everything and removes the socket. Once only.
  void Finish(const ScreenImage& last_screen, std::int64_t drain_us = kDrainAtEndUs);

 private:
  struct Connection {
    explicit Connection(int socket_fd) : fd(socket_fd) {}
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    int fd;
    ConsoleFrameReader reader{ConsoleEnd::kDoor};
    ByteQueue received{kReceiveBytes};  // read, not yet framed
    ByteQueue unsent{kOutputBytes};
    bool readable = false;              // a wait saw input or a hang-up
    std::int64_t last_read_us = 0;
  };
  using Slot = std::unique_ptr<Connection>;
  enum class Handled { kTaken, kBlocked, kDropped, kAttached };
  enum class WaitSlot { kListener, kJoining, kAttached };

  void Accept(std::int64_t now_us);
  void Serve(Slot* slot, std::int64_t now_us, bool may_read);
  Handled Handle(Slot* slot);
  // Ends a connection, after a goodbye as far as the socket takes it now.
  void Drop(Slot& slot, ConsoleGoodbye why, const std::string& text);
  // Ends a connection whose peer has gone.
  void Forget(Slot& slot);
  void Queue(Connection& connection, std::size_t frame_length);
  void Transmit();
  bool Flush(Slot& slot);
  void SendScreenIfDue();
  void Close();

  int listen_fd_ = -1;
  std::string path_;
  dev_t socket_device_ = 0;  // the socket file made, removed at the end if still there
  ino_t socket_inode_ = 0;
  bool listen_readable_ = false;
  std::int64_t now_us_ = 0;                  // as the last KeysWaiting saw it
  std::int64_t accept_paused_until_us_ = 0;  // the listening socket is not watched till then
  bool finished_ = false;

  Slot attached_;
  Slot joining_;
  std::array<WaitSlot, kWaitSlots> wait_slots_{};
  std::size_t wait_slot_count_ = 0;

  std::deque<KeyCode> keys_;

  std::array<std::uint8_t, kScreenBytes> wanted_cells_{};  // the door's latest screen
  int wanted_cursor_column_ = 0;
  int wanted_cursor_row_ = 0;
  bool wanted_cursor_visible_ = true;
  bool have_screen_ = false;
  std::array<std::uint8_t, kScreenBytes> sent_cells_{};    // what the attached console has
  int sent_cursor_column_ = 0;
  int sent_cursor_row_ = 0;
  bool sent_cursor_visible_ = true;
  bool sent_valid_ = false;                                // false: send every cell

  std::array<std::uint8_t, kMaxFrameBytes> frame_{};       // one frame being encoded
};

}  // namespace host
