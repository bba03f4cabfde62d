// Programming a serial device's line through the kernel's termios2, which takes any speed
// (the standard ones by their codes, others such as 14400 exactly). Kept apart because the
// kernel's termios header and the C library's cannot be in one file.
#pragma once

#include <cstdint>
#include <string>

namespace host {

// Raw 8N1 with hardware (RTS/CTS) flow control: 8 data bits, no parity, 1 stop bit, the
// receiver on; no echo, line editing, signal keys or character translation either way; no
// XON/XOFF by the system (the door's driver acts on those bytes itself). The modem lines
// do not stop reading or writing (CLOCAL: carrier is read, not obeyed), and closing the
// device does not drop DTR (no HUPCL): the call stays up for the BBS. A read with nothing
// to read says "not yet" (EAGAIN on a non-blocking descriptor), never "end". The speed is
// left as it is. False with the reason in `failure` when the device takes none of it.
bool SetRaw8N1(int fd, std::string& failure);

// Sets the speed both ways, in bits per second. False when the device refuses it.
bool SetLineSpeed(int fd, std::int32_t bits_per_second);

}  // namespace host
