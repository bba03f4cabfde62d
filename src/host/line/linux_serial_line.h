// The caller on a serial device (/dev/ttyS0, /dev/ttyUSB0): raw 8N1 with hardware flow
// control, at the speed the UART's divisor names. Carrier detect and clear to send come
// from the device's modem lines, and DTR and RTS follow the UART's modem control register.
// A device without modem lines to read (a pseudo-terminal, some adapters) has carrier and
// clear to send for as long as it works. The device is left as the door programmed it, DTR
// up, for the BBS to take back.
#pragma once

#include <memory>
#include <string>

#include "host/line/linux_descriptor_line.h"

namespace host {

class SerialLine : public DescriptorLine {
 public:
  // How often the modem lines are read again when asked for; they are asked for with every
  // byte sent, and a read is a system call.
  static constexpr std::int64_t kModemCheckIntervalUs = 1000;

  // The line on the device open on fd, set up by OpenSerialLine; closed at the end.
  SerialLine(int fd, MonotonicClock now_us);
  ~SerialLine() override { EndLine(); }

  // Carrier detect (DCD), while the device works.
  bool Carrier() override;
  // Room in the output buffer and the modem's CTS.
  bool ClearToSend() override;
  // The speed the divisor names; the device takes it exactly where it can.
  void SetSpeed(std::int32_t bits_per_second) override;
  void SetModemControl(bool dtr, bool rts) override;

  bool HasModemLines() const { return has_modem_lines_; }

 private:
  void ReadModemLines();

  bool has_modem_lines_ = true;
  bool carrier_detect_ = true;
  bool modem_clear_to_send_ = true;
  std::int64_t modem_read_us_ = 0;
  bool modem_read_once_ = false;
  std::int32_t speed_bps_ = 0;  // 0: as the device was found
  bool control_set_ = false;
  bool dtr_ = false;
  bool rts_ = false;
};

// Opens and sets up the device; nullptr with the reason in `failure` when it cannot be
// opened, is not a terminal device or refuses the line settings.
std::unique_ptr<SerialLine> OpenSerialLine(const std::string& path, MonotonicClock now_us, std::string& failure);

}  // namespace host
