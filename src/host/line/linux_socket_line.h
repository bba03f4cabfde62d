// The caller on a connected stream socket: one that the BBS handed over on a descriptor
// (fd:N, fd:N:raw) or one that a tcp: line took. Spoken to in telnet, or raw for a BBS that
// does the telnet itself. The socket's own flags stay as the BBS set them: every read and
// write asks not to wait on its own, and none raises SIGPIPE.
#pragma once

#include <memory>
#include <string>

#include "host/line/linux_descriptor_line.h"

namespace host {

class SocketLine : public DescriptorLine {
 public:
  // A line on socket `fd`, which Open has checked. With `telnet`, the door's opening
  // negotiation is sent at once. With `owned`, the socket is closed at the end.
  SocketLine(int fd, bool telnet, bool owned, MonotonicClock now_us);
};

// True when fd is an open, connected stream socket; false with the reason in `failure`.
bool CheckConnectedSocket(int fd, std::string& failure);

// The line on descriptor fd; nullptr with the reason in `failure` when fd is not open, not
// a socket, not a stream socket or not connected.
std::unique_ptr<SocketLine> OpenSocketLine(int fd, bool telnet, bool owned, MonotonicClock now_us,
                                           std::string& failure);

}  // namespace host
