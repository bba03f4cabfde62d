// The caller on a serial device, with a pseudo-terminal standing in for the device (the
// only terminal device a test can make): raw 8N1 with RTS/CTS flow control, the speed the
// UART names, bytes both ways untouched, and carrier while the device works. A
// pseudo-terminal has no modem lines, so DCD and CTS cannot be seen here.
#include "host/line/linux_serial_line.h"

#include <gtest/gtest.h>
#include <termios.h>

#include <string>

#include "harness/temp_folder.h"
#include "line_test_support.h"

namespace {

using line_test::ManualClock;
using line_test::ReceiveAll;
using line_test::SendText;
using line_test::WriteAll;

// ASSERT_NE cannot stand in a function that returns a value, so a refusal is recorded with its
// reason and the null line still goes back.
std::unique_ptr<host::SerialLine> Open(const std::string& path, ManualClock& clock) {
  std::string failure;
  auto line = host::OpenSerialLine(path, clock.Function(), failure);
  EXPECT_NE(line, nullptr) << failure;
  return line;
}

// Terminal modes belong to the device and not to one descriptor, so what the line sets on its own
// opening of slave_path is read back through the test's slave descriptor.
TEST(SerialLine, TheDeviceIsRaw8N1WithHardwareFlowControl) {
  line_test::PseudoTerminal device;
  ASSERT_GE(device.slave.get(), 0);
  ManualClock clock;
  auto line = Open(device.slave_path, clock);
  termios modes{};
  ASSERT_EQ(tcgetattr(device.slave.get(), &modes), 0);
  // CSIZE covers more than one bit, so the masked value is compared whole: CS6 and CS7 are nonzero
  // too.
  EXPECT_EQ(modes.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
  EXPECT_EQ(modes.c_cflag & (PARENB | CSTOPB), 0u) << "no parity, one stop bit";
  EXPECT_NE(modes.c_cflag & CRTSCTS, 0u) << "RTS/CTS flow control";
  EXPECT_NE(modes.c_cflag & CREAD, 0u);
  EXPECT_NE(modes.c_cflag & CLOCAL, 0u) << "carrier is read, not obeyed";
  EXPECT_EQ(modes.c_cflag & HUPCL, 0u) << "closing must not drop DTR";
  // ICANON would hold bytes until a line ends, ECHO would send the caller's bytes back, and ISIG
  // would turn 0x03 into a signal.
  EXPECT_EQ(modes.c_lflag & (ICANON | ECHO | ISIG | IEXTEN), 0u);
  // IXON would swallow 0x11 and 0x13, ICRNL, INLCR and IGNCR would change or drop line ends, and
  // ISTRIP would cut 0xFF to 0x7F.
  EXPECT_EQ(modes.c_iflag & (IXON | IXOFF | ICRNL | INLCR | IGNCR | ISTRIP), 0u);
  EXPECT_EQ(modes.c_oflag & OPOST, 0u);
  // With VMIN at 0 a read that finds nothing could return 0, which looks the same as a device that
  // has gone.
  EXPECT_EQ(modes.c_cc[VMIN], 1);
  EXPECT_EQ(modes.c_cc[VTIME], 0);
}

struct SpeedCase {
  std::int32_t bits_per_second;
  speed_t code;
};

class SerialSpeed : public ::testing::TestWithParam<SpeedCase> {};

TEST_P(SerialSpeed, FollowsTheSpeedTheUartNames) {
  line_test::PseudoTerminal device;
  ASSERT_GE(device.slave.get(), 0);
  ManualClock clock;
  auto line = Open(device.slave_path, clock);
  line->SetSpeed(GetParam().bits_per_second);
  termios modes{};
  ASSERT_EQ(tcgetattr(device.slave.get(), &modes), 0);
  EXPECT_EQ(cfgetospeed(&modes), GetParam().code);
  EXPECT_EQ(cfgetispeed(&modes), GetParam().code);
}

INSTANTIATE_TEST_SUITE_P(Speeds, SerialSpeed,
                         ::testing::Values(SpeedCase{300, B300}, SpeedCase{1200, B1200}, SpeedCase{2400, B2400},
                                           SpeedCase{9600, B9600}, SpeedCase{19200, B19200},
                                           SpeedCase{38400, B38400}, SpeedCase{57600, B57600},
                                           SpeedCase{115200, B115200}),
                         [](const ::testing::TestParamInfo<SpeedCase>& param) {
                           return std::to_string(param.param.bits_per_second);
                         });

// The incoming text holds a zero byte, so its length of 8 is given; built from the bare literal it
// would end before that byte.
TEST(SerialLine, BytesGoBothWaysUntouched) {
  line_test::PseudoTerminal device;
  ASSERT_GE(device.slave.get(), 0);
  ManualClock clock;
  auto line = Open(device.slave_path, clock);
  // XON and XOFF reach the door's driver, which acts on them itself
  const std::string from_modem("a\r\n\x03\x11\x13\xff\x00", 8);
  ASSERT_TRUE(WriteAll(device.master.get(), from_modem));
  // Without this wait the receive could run before the bytes have crossed the pseudo-terminal.
  ASSERT_TRUE(line_test::WaitReadable(device.slave.get()));
  EXPECT_EQ(ReceiveAll(*line, clock), from_modem);
  SendText(*line, "x\ny\xff");
  line->Flush();
  // The same four bytes must come out: with output processing on, LF could become CR LF and the
  // first four would be x, CR, LF, y.
  EXPECT_EQ(line_test::ReadExactly(device.master.get(), 4), "x\ny\xff");
}

TEST(SerialLine, WithoutModemLinesTheCarrierLastsWhileTheDeviceWorks) {
  line_test::PseudoTerminal device;
  ASSERT_GE(device.slave.get(), 0);
  ManualClock clock;
  auto line = Open(device.slave_path, clock);
  line->SetModemControl(true, true);
  EXPECT_FALSE(line->HasModemLines());
  EXPECT_TRUE(line->Carrier());
  EXPECT_TRUE(line->ClearToSend());
  device.master.Close();  // the device goes away
  // The bytes are not looked at; this read lets the line meet the closed device before the carrier
  // is asked for.
  ReceiveAll(*line, clock);
  EXPECT_FALSE(line->Carrier());
  EXPECT_TRUE(line->ClearToSend());
}

// The three ways to fail differ: a name that does not exist, an ordinary file, and a character
// device that opens but is no terminal.
TEST(SerialLine, WhatIsNoSerialDeviceIsRefusedWithItsReason) {
  testing_support::TempFolder folder;
  folder.Write("modem", "not a device");
  const std::string file = (folder.path() / "modem").string();
  const std::string missing = (folder.path() / "ttyS9").string();
  ManualClock clock;
  struct Case {
    std::string path;
    std::string failure;
  };
  for (const Case& c : {Case{missing, "cannot open " + missing + ": No such file or directory"},
                        Case{file, file + " is not a serial device"},
                        Case{"/dev/null", "/dev/null is not a serial device"}}) {
    std::string failure;
    EXPECT_EQ(host::OpenSerialLine(c.path, clock.Function(), failure), nullptr) << c.path;
    EXPECT_EQ(failure, c.failure);
  }
}

}  // namespace
