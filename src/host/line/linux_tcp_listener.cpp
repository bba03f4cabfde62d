/*
 * Listens on a TCP address and takes callers from it one at a time. Listen keeps the first
 * resolved address that can be bound, and has to succeed before TakeCaller is of use. TakeCaller
 * accepts a waiting connection without blocking and passes its socket to the calling code, while
 * the listening socket stays open until the object is destroyed.
 */
#include "host/line/linux_tcp_listener.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace host {

namespace {

// The queue length asked of the kernel for connections not yet accepted.
constexpr int kBacklog = 1;

// The address and port of a bound socket as text; the port in `port`.
std::string AddressText(const sockaddr_storage& address, std::uint16_t& port) {
  char text[INET6_ADDRSTRLEN] = {};
  if (address.ss_family == AF_INET6) {
    const auto& v6 = reinterpret_cast<const sockaddr_in6&>(address);
    inet_ntop(AF_INET6, &v6.sin6_addr, text, sizeof text);
    port = ntohs(v6.sin6_port);
    return "[" + std::string(text) + "]:" + std::to_string(port);
  }
  const auto& v4 = reinterpret_cast<const sockaddr_in&>(address);
  inet_ntop(AF_INET, &v4.sin_addr, text, sizeof text);
  port = ntohs(v4.sin_port);
  return std::string(text) + ":" + std::to_string(port);
}

// Errors of accept that concern only the one connection that was to be taken.
bool OnlyThatCaller(int error) {
  // Linux reports network errors already pending on the new connection through accept, so these
  // say nothing against the listening socket. EAGAIN also means that nobody is waiting.
  return error == EAGAIN || error == EWOULDBLOCK || error == EINTR || error == ECONNABORTED || error == EPROTO ||
         error == ENETDOWN || error == ENOPROTOOPT || error == EHOSTDOWN || error == ENONET ||
         error == EHOSTUNREACH || error == EOPNOTSUPP || error == ENETUNREACH;
}

}  // namespace

TcpListener::~TcpListener() {
  if (fd_ >= 0) close(fd_);
}

bool TcpListener::Listen(const std::string& address, std::uint16_t port, std::string& failure) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
  addrinfo* found = nullptr;
  const std::string port_text = std::to_string(port);
  const int lookup = getaddrinfo(address.c_str(), port_text.c_str(), &hints, &found);
  if (lookup != 0) {
    failure = "cannot find the address \"" + address + "\": " + gai_strerror(lookup);
    return false;
  }
  int last_error = 0;
  // The loop ends at the first address that works: a name with both an IPv6 and an IPv4 address
  // gets one listening socket, not two.
  for (const addrinfo* candidate = found; candidate != nullptr && fd_ < 0; candidate = candidate->ai_next) {
    const int fd = socket(candidate->ai_family, candidate->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC,
                          candidate->ai_protocol);
    if (fd < 0) {
      last_error = errno;
      continue;
    }
    const int on = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);  // a restart need not wait out TIME_WAIT
    if (bind(fd, candidate->ai_addr, candidate->ai_addrlen) != 0 || listen(fd, kBacklog) != 0) {
      // errno is kept before close, which may overwrite it.
      last_error = errno;
      close(fd);
      continue;
    }
    fd_ = fd;
  }
  freeaddrinfo(found);
  if (fd_ < 0) {
    failure = "cannot listen on " + address + ":" + port_text + ": " + std::strerror(last_error);
    return false;
  }
  sockaddr_storage bound{};
  socklen_t bound_size = sizeof bound;
  // For port 0 the kernel picks a free port, so port_ and where_ are taken from the bound socket
  // and name the real one.
  getsockname(fd_, reinterpret_cast<sockaddr*>(&bound), &bound_size);
  where_ = AddressText(bound, port_);
  return true;
}

int TcpListener::TakeCaller(std::string& failure) {
  // On Linux the new socket does not inherit O_NONBLOCK from the listening one, so it comes out
  // blocking; a SocketLine on it asks not to wait at each read and write.
  const int caller = accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
  if (caller < 0) {
    // Here `failure` is left untouched, which tells "try again later" from the -1 below, where the
    // reason is filled in.
    if (OnlyThatCaller(errno)) return -1;
    failure = "cannot take the caller on " + where_ + ": " + std::strerror(errno);
    return -1;
  }
  const int on = 1;
  setsockopt(caller, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);  // a typed key goes out at once
  return caller;
}

}  // namespace host
