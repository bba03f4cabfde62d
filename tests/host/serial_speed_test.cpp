// A speed that has no code of its own (divisor 8 names 14400) reaches the device exactly,
// read back through the kernel's termios2. Apart from the other serial tests because the
// kernel's termios header and the C library's cannot be in one file.
#include <asm/termbits.h>
#include <gtest/gtest.h>
#include <sys/ioctl.h>

#include "host/line/linux_serial_line.h"
#include "line_test_support.h"

namespace {

TEST(SerialSpeed, ASpeedWithoutACodeIsSetExactly) {
  line_test::PseudoTerminal device;
  ASSERT_GE(device.slave.get(), 0);
  line_test::ManualClock clock;
  std::string failure;
  auto line = host::OpenSerialLine(device.slave_path, clock.Function(), failure);
  ASSERT_NE(line, nullptr) << failure;
  for (const std::int32_t speed : {14400, 28800, 7200}) {
    line->SetSpeed(speed);
    termios2 modes{};
    ASSERT_EQ(ioctl(device.slave.get(), TCGETS2, &modes), 0);
    EXPECT_EQ(modes.c_cflag & CBAUD, static_cast<tcflag_t>(BOTHER)) << speed;
    EXPECT_EQ(modes.c_ospeed, static_cast<speed_t>(speed));
    EXPECT_EQ(modes.c_ispeed, static_cast<speed_t>(speed));
  }
  line->SetSpeed(19200);
  termios2 modes{};
  ASSERT_EQ(ioctl(device.slave.get(), TCGETS2, &modes), 0);
  EXPECT_EQ(modes.c_cflag & CBAUD, static_cast<tcflag_t>(B19200)) << "a standard speed by its code";
}

}  // namespace
