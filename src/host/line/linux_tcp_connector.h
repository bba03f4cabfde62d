// The calling end of a connect: line: a socket that connects to a port the BBS listens on
// (ENiGMA's socket doors), without waiting on its own. Each address the name gives is tried
// in turn; the wait for the connection (time-out, signals) is the host's.
#pragma once

#include <sys/socket.h>

#include <cstdint>
#include <string>
#include <vector>

namespace host {

class TcpConnector {
 public:
  // One address to connect to.
  struct Candidate {
    sockaddr_storage address{};
    socklen_t size = 0;
    int family = 0;
  };

  TcpConnector() = default;
  // Gives up a connection that was not taken.
  ~TcpConnector();
  TcpConnector(const TcpConnector&) = delete;
  TcpConnector& operator=(const TcpConnector&) = delete;

  // Starts connecting to the address (a host name or numeric address, IPv4 or IPv6) and
  // port. False with the reason in `failure` when the address is not known or no address
  // of it can be connected to.
  bool Start(const std::string& address, std::uint16_t port, std::string& failure);
  // Starts connecting to the candidates in turn, as Start does to the addresses of a name;
  // `where` names them in messages.
  bool StartOn(std::vector<Candidate> candidates, std::string where, std::string& failure);
  // The descriptor to wait on: writable when the connection is made or has failed.
  int Fd() const { return fd_; }
  // "127.0.0.1:2323" or "[::1]:2323", as the setting names it.
  const std::string& Where() const { return where_; }

  // The connected socket, the caller's to keep, once the connection is made; -1 while it is
  // still under way; -1 with the reason in `failure` when every address refused it.
  int TakeConnection(std::string& failure);

 private:
  // Starts on the next address from next_; false with the reason when none is left.
  bool StartNext(std::string& failure);

  std::vector<Candidate> candidates_;
  std::size_t next_ = 0;
  int fd_ = -1;
  int last_error_ = 0;
  std::string where_;
};

}  // namespace host
