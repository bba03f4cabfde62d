/*
 * Lays a serial device's modem signals over the buffered reading and writing of DescriptorLine.
 * OpenSerialLine opens and sets up the device before a SerialLine takes the descriptor over.
 * Carrier and ClearToSend answer from a cached modem status, read again once it is
 * kModemCheckIntervalUs old. When the device turns out to have no modem lines, has_modem_lines_
 * goes false for good and the base line's answers stand alone.
 */
#include "host/line/linux_serial_line.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "host/line/linux_serial_termios.h"

namespace host {

namespace {

// The device has no modem lines to read or set (a pseudo-terminal answers so).
bool NoModemLines(int error) { return error == ENOTTY || error == EINVAL; }

}  // namespace

SerialLine::SerialLine(int fd, MonotonicClock now_us)
    : DescriptorLine(fd, DescriptorIo::kNonBlocking, fd, DescriptorIo::kNonBlocking, std::move(now_us)) {
  Own(true, true);
  ReadModemLines();
}

void SerialLine::ReadModemLines() {
  // The time is noted before the ioctl, so a read that fails also counts and the next one waits
  // out the interval.
  modem_read_us_ = NowUs();
  modem_read_once_ = true;
  if (!has_modem_lines_ || Gone()) return;
  int status = 0;
  if (ioctl(ReadFd(), TIOCMGET, &status) != 0) {
    if (NoModemLines(errno)) {
      has_modem_lines_ = false;
    } else {
      Lose();  // the device has gone (unplugged)
    }
    return;
  }
  carrier_detect_ = (status & TIOCM_CAR) != 0;
  modem_clear_to_send_ = (status & TIOCM_CTS) != 0;
}

bool SerialLine::Carrier() {
  if (!modem_read_once_ || NowUs() - modem_read_us_ >= kModemCheckIntervalUs) ReadModemLines();
  return DescriptorLine::Carrier() && (!has_modem_lines_ || carrier_detect_);
}

bool SerialLine::ClearToSend() {
  if (!modem_read_once_ || NowUs() - modem_read_us_ >= kModemCheckIntervalUs) ReadModemLines();
  // A lost device answers true even if the last CTS read was low, so the door sends on into a line
  // that drops the bytes instead of waiting for good.
  if (Gone()) return true;
  return DescriptorLine::ClearToSend() && (!has_modem_lines_ || modem_clear_to_send_);
}

void SerialLine::SetSpeed(std::int32_t bits_per_second) {
  if (bits_per_second <= 0 || bits_per_second == speed_bps_ || Gone()) return;
  speed_bps_ = bits_per_second;
  SetLineSpeed(WriteFd(), bits_per_second);
}

void SerialLine::SetModemControl(bool dtr, bool rts) {
  // control_set_ lets the first call through even when it asks for both signals low, the values
  // dtr_ and rts_ start with.
  if ((control_set_ && dtr == dtr_ && rts == rts_) || !has_modem_lines_ || Gone()) return;
  control_set_ = true;
  dtr_ = dtr;
  rts_ = rts;
  // DTR up with RTS down gives raise = TIOCM_DTR and drop = TIOCM_RTS. TIOCMBIS and TIOCMBIC
  // change just the bits named, and an empty mask is skipped.
  const int raise = (dtr ? TIOCM_DTR : 0) | (rts ? TIOCM_RTS : 0);
  const int drop = (dtr ? 0 : TIOCM_DTR) | (rts ? 0 : TIOCM_RTS);
  if ((raise != 0 && ioctl(WriteFd(), TIOCMBIS, &raise) != 0 && NoModemLines(errno)) ||
      (drop != 0 && ioctl(WriteFd(), TIOCMBIC, &drop) != 0 && NoModemLines(errno))) {
    has_modem_lines_ = false;
  }
}

std::unique_ptr<SerialLine> OpenSerialLine(const std::string& path, MonotonicClock now_us, std::string& failure) {
  const int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    failure = "cannot open " + path + ": " + std::strerror(errno);
    return nullptr;
  }
  if (isatty(fd) == 0) {
    close(fd);
    failure = path + " is not a serial device";
    return nullptr;
  }
  std::string why;
  if (!SetRaw8N1(fd, why)) {
    close(fd);
    failure = "cannot set up " + path + ": " + why;
    return nullptr;
  }
  return std::make_unique<SerialLine>(fd, std::move(now_us));
}

}  // namespace host
