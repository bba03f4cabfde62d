/*
 * Makes a TCP connection by trying a list of addresses in turn. Start resolves the name, which can
 * block, and passes the candidates to StartOn, which resets the state and begins the first
 * attempt. The host waits on Fd() and calls TakeConnection, which hands over the socket or moves
 * on through StartNext. An attempt may use another descriptor than the one before, so Fd() is to
 * be read again before each wait.
 */
#include "host/line/linux_tcp_connector.h"

#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

namespace host {

TcpConnector::~TcpConnector() {
  if (fd_ >= 0) close(fd_);
}

bool TcpConnector::Start(const std::string& address, std::uint16_t port, std::string& failure) {
  const std::string port_text = std::to_string(port);
  std::string where = (address.find(':') != std::string::npos ? "[" + address + "]" : address) + ":" + port_text;
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_NUMERICSERV;
  addrinfo* found = nullptr;
  const int lookup = getaddrinfo(address.c_str(), port_text.c_str(), &hints, &found);
  if (lookup != 0) {
    where_ = std::move(where);
    failure = "cannot find the address \"" + address + "\": " + gai_strerror(lookup);
    return false;
  }
  std::vector<Candidate> candidates;
  for (const addrinfo* entry = found; entry != nullptr; entry = entry->ai_next) {
    if (entry->ai_addrlen > sizeof(sockaddr_storage)) continue;
    Candidate candidate;
    std::memcpy(&candidate.address, entry->ai_addr, entry->ai_addrlen);
    candidate.size = entry->ai_addrlen;
    candidate.family = entry->ai_family;
    candidates.push_back(candidate);
  }
  freeaddrinfo(found);
  return StartOn(std::move(candidates), std::move(where), failure);
}

bool TcpConnector::StartOn(std::vector<Candidate> candidates, std::string where, std::string& failure) {
  candidates_ = std::move(candidates);
  next_ = 0;
  last_error_ = 0;
  where_ = std::move(where);
  return StartNext(failure);
}

bool TcpConnector::StartNext(std::string& failure) {
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
  while (next_ < candidates_.size()) {
    // next_ moves on before the attempt, so an address that fails is not tried again.
    const Candidate& candidate = candidates_[next_++];
    const int fd = socket(candidate.family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) {
      last_error_ = errno;
      continue;
    }
    if (connect(fd, reinterpret_cast<const sockaddr*>(&candidate.address), candidate.size) == 0 ||
        errno == EINPROGRESS) {
      fd_ = fd;  // made at once, or under way: TakeConnection tells which
      return true;
    }
    last_error_ = errno;
    close(fd);
  }
  // The message gives the reason of the latest failure. ENOENT is used when the list was empty and
  // nothing was tried.
  failure = "cannot connect to " + where_ + ": " + std::strerror(last_error_ != 0 ? last_error_ : ENOENT);
  return false;
}

int TcpConnector::TakeConnection(std::string& failure) {
  while (fd_ >= 0) {
    pollfd entry{fd_, POLLOUT, 0};
    // A time-out of 0 just looks. POLLERR and POLLHUP are reported without being asked for, so a
    // refused connection gets past this line too.
    if (poll(&entry, 1, 0) != 1) return -1;  // still under way
    int error = 0;
    socklen_t error_size = sizeof error;
    // Writable does not yet mean connected: SO_ERROR holds the outcome of the connect, 0 or an
    // error such as ECONNREFUSED.
    if (getsockopt(fd_, SOL_SOCKET, SO_ERROR, &error, &error_size) != 0) error = errno;
    if (error == 0) {
      const int connected = fd_;
      // From here the socket is the calling code's; left in fd_, it would be closed by the
      // destructor.
      fd_ = -1;
      const int on = 1;
      setsockopt(connected, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);  // a typed key goes out at once
      return connected;
    }
    last_error_ = error;
    // After a successful start the loop polls the new attempt at once, since it may already be
    // decided.
    if (!StartNext(failure)) return -1;
  }
  return -1;
}

}  // namespace host
