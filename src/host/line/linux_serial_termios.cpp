/*
 * Programs a serial device by reading its modes, changing some and writing the whole set back, so
 * that settings not named here stay as they were. SetRaw8N1 does this for framing, flow control
 * and character handling, SetLineSpeed for the speed alone. No state is kept between calls.
 */
#include "host/line/linux_serial_termios.h"

#include <asm/termbits.h>
#include <sys/ioctl.h>

#include <cerrno>
#include <cstring>
#include <iterator>

namespace host {

namespace {

struct StandardSpeed {
  std::int32_t bits_per_second;
  tcflag_t code;
};

constexpr StandardSpeed kStandardSpeeds[] = {
    {50, B50},         {75, B75},         {110, B110},       {134, B134},       {150, B150},
    {200, B200},       {300, B300},       {600, B600},       {1200, B1200},     {1800, B1800},
    {2400, B2400},     {4800, B4800},     {9600, B9600},     {19200, B19200},   {38400, B38400},
    {57600, B57600},   {115200, B115200}, {230400, B230400}, {460800, B460800}, {921600, B921600},
};

constexpr tcflag_t kInputSpeedBits = CBAUD << IBSHIFT;  // 0: the input speed is the output speed

bool Get(int fd, termios2& modes) { return ioctl(fd, TCGETS2, &modes) == 0; }
bool Set(int fd, const termios2& modes) { return ioctl(fd, TCSETS2, &modes) == 0; }

}  // namespace

bool SetRaw8N1(int fd, std::string& failure) {
  termios2 modes{};
  if (!Get(fd, modes)) {
    failure = std::strerror(errno);
    return false;
  }
  modes.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IUCLC |
                                          IXON | IXOFF | IXANY | INPCK | IMAXBEL);
  modes.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  modes.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ECHOE | ECHOK | ICANON | ISIG | IEXTEN);
  modes.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | PARODD | CMSPAR | CSTOPB | HUPCL);
  modes.c_cflag |= CS8 | CREAD | CLOCAL | CRTSCTS;
  // With VMIN and VTIME both 0, a read on an idle device would return 0 bytes, which looks like
  // the end of input.
  modes.c_cc[VMIN] = 1;
  modes.c_cc[VTIME] = 0;
  if (!Set(fd, modes)) {
    failure = std::strerror(errno);
    return false;
  }
  return true;
}

bool SetLineSpeed(int fd, std::int32_t bits_per_second) {
  if (bits_per_second <= 0) return false;
  termios2 modes{};
  if (!Get(fd, modes)) return false;
  // BOTHER makes the kernel take the rate from c_ospeed. 9600 is in the table and leaves the loop
  // as B9600; 14400 is not, so it stays BOTHER with 14400 in c_ospeed.
  tcflag_t code = BOTHER;
  for (const StandardSpeed& speed : kStandardSpeeds) {
    if (speed.bits_per_second == bits_per_second) code = speed.code;
  }
  // The old code has to go first, or its bits would mix with the new one. The input field stays 0,
  // so input follows the output speed.
  modes.c_cflag &= ~static_cast<tcflag_t>(CBAUD | kInputSpeedBits);
  modes.c_cflag |= code;
  modes.c_ispeed = static_cast<speed_t>(bits_per_second);
  modes.c_ospeed = static_cast<speed_t>(bits_per_second);
  return Set(fd, modes);
}

}  // namespace host
