// What both ends of the console's Unix socket share (the door's linux_console_server and
// the sysop's linux_console_client): the socket's address, reading and sending without
// ever waiting, and whom a peer may be.
#pragma once

#include <sys/types.h>
#include <sys/un.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "host/line/byte_queue.h"

namespace host {

// The address of a Unix socket at `path`; false when the path does not fit in one.
bool UnixSocketAddress(const std::string& path, sockaddr_un& address);
// The longest path a Unix socket address holds, in bytes.
std::size_t LongestUnixSocketPath();

enum class SocketRead {
  kBytes,  // `count` bytes were read
  kNone,   // nothing there now
  kGone,   // the peer has closed the connection, or it broke
};
// Reads what is there, at most `size` bytes, without waiting.
SocketRead ReadSocket(int fd, std::uint8_t* buffer, std::size_t size, std::size_t& count);

// Sends the queued bytes as far as the socket takes them now, without waiting and without
// SIGPIPE; false when the peer has gone.
bool SendQueued(int fd, ByteQueue& unsent);

// The user at the other end of a connected Unix socket; false when the system cannot say.
bool PeerUser(int fd, uid_t& uid);
// True for the peers that may use the console: this process's own user, and root.
bool TrustedUser(uid_t uid);
// True for a door that this console may attach to: one of this process's own user or of
// root's, and for root any door, as the door's end lets root in.
bool ConsoleMayAttachTo(uid_t door_user);

}  // namespace host
