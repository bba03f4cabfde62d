// The listening end of a tcp: line: a socket bound to the configured address and port,
// waiting for one caller, as a modem waits for a ring. It only listens and takes the
// caller; the wait for the caller (keys, signals) is the host's.
#pragma once

#include <cstdint>
#include <string>

namespace host {

class TcpListener {
 public:
  TcpListener() = default;
  // Stops listening.
  ~TcpListener();
  TcpListener(const TcpListener&) = delete;
  TcpListener& operator=(const TcpListener&) = delete;

  // Listens on the address (a host name or numeric address, IPv4 or IPv6) and port (0: any
  // free port). False with the reason in `failure` when the address is not known or cannot
  // be listened on.
  bool Listen(const std::string& address, std::uint16_t port, std::string& failure);
  // The descriptor to wait on: readable when a caller is waiting to be taken.
  int Fd() const { return fd_; }
  // Where it listens, as the system bound it: the port, and "127.0.0.1:2323" or "[::1]:2323".
  std::uint16_t Port() const { return port_; }
  const std::string& Where() const { return where_; }

  // Takes the caller that is waiting: the connected socket, the caller's to keep, or -1
  // when none is waiting yet (or it gave up before it was taken). -1 with the reason in
  // `failure` when taking callers fails for good.
  int TakeCaller(std::string& failure);

 private:
  int fd_ = -1;
  std::uint16_t port_ = 0;
  std::string where_;
};

}  // namespace host
