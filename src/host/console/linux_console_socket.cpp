/*
 * Moves bytes over a console socket without waiting and decides by user id who may be at its other
 * end. Failures are split into "try later" and "connection over". Descriptors and queues stay the
 * caller's.
 */
#include "host/console/linux_console_socket.h"

#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace host {

namespace {
constexpr uid_t kRootUid = 0;

bool WouldBlock(int error) { return error == EAGAIN || error == EWOULDBLOCK || error == EINTR; }
}  // namespace

bool UnixSocketAddress(const std::string& path, sockaddr_un& address) {
  address = sockaddr_un{};
  address.sun_family = AF_UNIX;
  if (path.empty() || path.size() > LongestUnixSocketPath()) return false;
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  return true;
}

// One byte is kept for the terminating zero: Linux's 108-byte sun_path leaves 107.
std::size_t LongestUnixSocketPath() { return sizeof sockaddr_un{}.sun_path - 1; }

SocketRead ReadSocket(int fd, std::uint8_t* buffer, std::size_t size, std::size_t& count) {
  count = 0;
  // With no room, recv could return 0, which below means that the peer has closed.
  if (size == 0) return SocketRead::kNone;
  const ssize_t got = recv(fd, buffer, size, MSG_DONTWAIT);
  if (got > 0) {
    count = static_cast<std::size_t>(got);
    return SocketRead::kBytes;
  }
  if (got < 0 && WouldBlock(errno)) return SocketRead::kNone;
  return SocketRead::kGone;
}

bool SendQueued(int fd, ByteQueue& unsent) {
  while (!unsent.Empty()) {
    const ssize_t sent = send(fd, unsent.Front(), unsent.Size(), MSG_DONTWAIT | MSG_NOSIGNAL);
    if (sent > 0) {
      unsent.Drop(static_cast<std::size_t>(sent));
      continue;
    }
    // Bytes not taken stay queued for the next call.
    return sent < 0 && WouldBlock(errno);
  }
  return true;
}

bool PeerUser(int fd, uid_t& uid) {
  ucred peer{};
  socklen_t size = sizeof peer;
  if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0 || size != sizeof peer) return false;
  uid = peer.uid;
  return true;
}

bool TrustedUser(uid_t uid) { return uid == geteuid() || uid == kRootUid; }

// With the door run by user 1000, user 1000 passes the first test and root the second.
bool ConsoleMayAttachTo(uid_t door_user) { return TrustedUser(door_user) || geteuid() == kRootUid; }

}  // namespace host
