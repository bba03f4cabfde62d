/*
 * Checks that a descriptor is a connected stream socket and builds the caller line on it;
 * buffering and telnet are left to the base class. OpenSocketLine makes no line when the check
 * fails, and the descriptor then stays open with the calling code, even where `owned` was asked
 * for.
 */
#include "host/line/linux_socket_line.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>

namespace host {

SocketLine::SocketLine(int fd, bool telnet, bool owned, MonotonicClock now_us)
    : DescriptorLine(fd, DescriptorIo::kSocket, fd, DescriptorIo::kSocket, std::move(now_us)) {
  Own(owned, owned);
  if (telnet) UseTelnet();
}

bool CheckConnectedSocket(int fd, std::string& failure) {
  const std::string which = "descriptor " + std::to_string(fd);
  struct stat status {};
  if (fd < 0 || fcntl(fd, F_GETFD) < 0 || fstat(fd, &status) != 0) {
    failure = which + " is not open";
    return false;
  }
  if (!S_ISSOCK(status.st_mode)) {
    failure = which + " is not a socket";
    return false;
  }
  int type = 0;
  socklen_t type_size = sizeof type;
  if (getsockopt(fd, SOL_SOCKET, SO_TYPE, &type, &type_size) != 0 || type != SOCK_STREAM) {
    failure = which + " is not a stream socket";
    return false;
  }
  sockaddr_storage peer{};
  socklen_t peer_size = sizeof peer;
  // A listening TCP socket passes the checks above, being a stream socket too; it has no peer, so
  // it is turned away here with ENOTCONN.
  if (getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &peer_size) != 0) {
    failure = errno == ENOTCONN ? "the socket on " + which + " is not connected"
                                : "the socket on " + which + " has no peer: " + std::strerror(errno);
    return false;
  }
  return true;
}

std::unique_ptr<SocketLine> OpenSocketLine(int fd, bool telnet, bool owned, MonotonicClock now_us,
                                           std::string& failure) {
  if (!CheckConnectedSocket(fd, failure)) return nullptr;
  return std::make_unique<SocketLine>(fd, telnet, owned, std::move(now_us));
}

}  // namespace host
