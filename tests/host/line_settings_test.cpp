// WALLNOTE_COM<n>: every form of the setting, and the plain reason for each bad one.
#include "host/line/line_settings.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using host::LineKind;

// Pins down how the text of a port's setting is read. Each row of the first table gives a port
// number and a value, and all the fields listed in the row are compared, so a form that fills a
// field it does not use is caught too. The second table holds values that must be refused, with
// the full text of the reason. The last test goes through LineChoicesFromEnvironment, which takes
// name and value pairs and gives a choice for each port, so it covers the matching of names.
struct GoodForm {
  std::string name;
  int com_number;
  std::string value;
  LineKind kind;
  std::string device_path;
  int fd;
  std::string address;
  int port;
  // Only the connect rows ending in raw expect false. A raw descriptor keeps the default true,
  // because its rawness is told by kRawSocket and not by this flag.
  bool telnet = true;
};

void PrintTo(const GoodForm& c, std::ostream* out) { *out << c.name; }

class GoodLineSetting : public ::testing::TestWithParam<GoodForm> {};

// Fields that a form leaves alone have fixed values: -1 for fd, 0 for port, empty text for path
// and address. Ok is asserted first, so a refused value shows its reason instead of a string of
// mismatches.
TEST_P(GoodLineSetting, IsReadAsItSays) {
  const GoodForm& c = GetParam();
  const host::LineChoice choice = host::ParseLineSetting(c.com_number, c.value);
  ASSERT_TRUE(choice.Ok()) << choice.failure;
  EXPECT_EQ(choice.setting.kind, c.kind);
  EXPECT_EQ(choice.setting.device_path, c.device_path);
  EXPECT_EQ(choice.setting.fd, c.fd);
  EXPECT_EQ(choice.setting.address, c.address);
  EXPECT_EQ(choice.setting.port, c.port);
  EXPECT_EQ(choice.setting.telnet, c.telnet);
}

// Keywords and the raw suffix are taken in either case. An unset port gets the device numbered one
// lower, so COM4 gives /dev/ttyS3. 2147483647 is the largest 32-bit int and still a valid fd.
// Brackets are stripped from an IPv6 address: tcp:[::1]:2323 gives address ::1 and port 2323. Port
// 0 is accepted for listening, and a colon inside a device path does not split it.
INSTANTIATE_TEST_SUITE_P(
    Forms, GoodLineSetting,
    ::testing::Values(
        GoodForm{"UnsetCom1", 1, "", LineKind::kSerialDevice, "/dev/ttyS0", -1, "", 0},
        GoodForm{"UnsetCom4", 4, "", LineKind::kSerialDevice, "/dev/ttyS3", -1, "", 0},
        GoodForm{"Stdio", 1, "stdio", LineKind::kStdio, "", -1, "", 0},
        GoodForm{"StdioCapitals", 2, "STDIO", LineKind::kStdio, "", -1, "", 0},
        GoodForm{"Telnet", 1, "fd:5", LineKind::kTelnetSocket, "", 5, "", 0},
        GoodForm{"TelnetOnZero", 1, "fd:0", LineKind::kTelnetSocket, "", 0, "", 0},
        GoodForm{"Raw", 3, "fd:17:raw", LineKind::kRawSocket, "", 17, "", 0},
        GoodForm{"RawCapitals", 3, "FD:17:RAW", LineKind::kRawSocket, "", 17, "", 0},
        GoodForm{"LargestDescriptor", 1, "fd:2147483647", LineKind::kTelnetSocket, "", 2147483647, "", 0},
        GoodForm{"TcpV4", 1, "tcp:127.0.0.1:2323", LineKind::kTcpListen, "", -1, "127.0.0.1", 2323},
        GoodForm{"TcpEveryAddress", 1, "tcp:0.0.0.0:23", LineKind::kTcpListen, "", -1, "0.0.0.0", 23},
        GoodForm{"TcpName", 2, "Tcp:localhost:65535", LineKind::kTcpListen, "", -1, "localhost", 65535},
        GoodForm{"TcpV6InBrackets", 1, "tcp:[::1]:2323", LineKind::kTcpListen, "", -1, "::1", 2323},
        GoodForm{"TcpAnyFreePort", 1, "tcp:127.0.0.1:0", LineKind::kTcpListen, "", -1, "127.0.0.1", 0},
        GoodForm{"ConnectV4", 1, "connect:127.0.0.1:2323", LineKind::kTcpConnect, "", -1, "127.0.0.1", 2323},
        GoodForm{"ConnectName", 2, "CONNECT:localhost:8888", LineKind::kTcpConnect, "", -1, "localhost", 8888},
        GoodForm{"ConnectV6InBrackets", 1, "connect:[::1]:2323", LineKind::kTcpConnect, "", -1, "::1", 2323},
        GoodForm{"ConnectRaw", 3, "connect:127.0.0.1:2323:raw", LineKind::kTcpConnect, "", -1, "127.0.0.1", 2323,
                 false},
        GoodForm{"ConnectV6Raw", 1, "connect:[::1]:2323:RAW", LineKind::kTcpConnect, "", -1, "::1", 2323, false},
        GoodForm{"SerialDevice", 1, "/dev/ttyUSB0", LineKind::kSerialDevice, "/dev/ttyUSB0", -1, "", 0},
        GoodForm{"DevicePathWithColon", 2, "/dev/serial/by-id/usb-FTDI:1", LineKind::kSerialDevice,
                 "/dev/serial/by-id/usb-FTDI:1", -1, "", 0}),
    [](const ::testing::TestParamInfo<GoodForm>& param) { return param.param.name; });

// failure is the whole message, variable name and quoted value included, so a change of wording in
// the parser needs the same change here.
struct BadForm {
  std::string name;
  int com_number;
  std::string value;
  std::string failure;
};

void PrintTo(const BadForm& c, std::ostream* out) { *out << c.name; }

class BadLineSetting : public ::testing::TestWithParam<BadForm> {};

TEST_P(BadLineSetting, SaysWhatIsWrongOnOneLine) {
  const BadForm& c = GetParam();
  const host::LineChoice choice = host::ParseLineSetting(c.com_number, c.value);
  EXPECT_FALSE(choice.Ok());
  EXPECT_EQ(choice.failure, c.failure);
  // Not covered by the comparison above: this also fails for a row whose own expected text has a
  // line break.
  EXPECT_EQ(choice.failure.find('\n'), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(
    Forms, BadLineSetting,
    ::testing::Values(
        BadForm{"UnknownWord", 1, "modem",
                "WALLNOTE_COM1 is \"modem\": it is none of stdio, fd:N, fd:N:raw, tcp:ADDRESS:PORT, "
                "connect:ADDRESS:PORT or a device path such as /dev/ttyS0"},
        BadForm{"RelativeDevice", 2, "ttyS1",
                "WALLNOTE_COM2 is \"ttyS1\": it is none of stdio, fd:N, fd:N:raw, tcp:ADDRESS:PORT, "
                "connect:ADDRESS:PORT or a device path such as /dev/ttyS0"},
        BadForm{"StdioWithSpace", 1, " stdio",
                "WALLNOTE_COM1 is \" stdio\": it is none of stdio, fd:N, fd:N:raw, tcp:ADDRESS:PORT, "
                "connect:ADDRESS:PORT or a device path such as /dev/ttyS0"},
        BadForm{"FdWithoutNumber", 1, "fd:", "WALLNOTE_COM1 is \"fd:\": no descriptor number after \"fd:\""},
        BadForm{"FdNotANumber", 1, "fd:three", "WALLNOTE_COM1 is \"fd:three\": \"three\" is not a descriptor number"},
        BadForm{"FdNegative", 1, "fd:-1", "WALLNOTE_COM1 is \"fd:-1\": \"-1\" is not a descriptor number"},
        BadForm{"FdTooLarge", 1, "fd:2147483648",
                "WALLNOTE_COM1 is \"fd:2147483648\": \"2147483648\" is not a descriptor number"},
        BadForm{"FdWithSign", 1, "fd:+4", "WALLNOTE_COM1 is \"fd:+4\": \"+4\" is not a descriptor number"},
        BadForm{"FdUnknownMode", 4, "fd:4:telnet",
                "WALLNOTE_COM4 is \"fd:4:telnet\": \"telnet\" after the descriptor is not \"raw\""},
        BadForm{"FdEmptyMode", 1, "fd:4:", "WALLNOTE_COM1 is \"fd:4:\": \"\" after the descriptor is not \"raw\""},
        BadForm{"TcpPortOnly", 1, "tcp:2323",
                "WALLNOTE_COM1 is \"tcp:2323\": write it tcp:ADDRESS:PORT, for example tcp:127.0.0.1:2323"},
        BadForm{"TcpNoAddress", 1, "tcp::2323",
                "WALLNOTE_COM1 is \"tcp::2323\": no address before the port (0.0.0.0 listens on every address)"},
        BadForm{"TcpNoPort", 1, "tcp:127.0.0.1:", "WALLNOTE_COM1 is \"tcp:127.0.0.1:\": no port after the address"},
        BadForm{"TcpPortTooLarge", 1, "tcp:127.0.0.1:65536",
                "WALLNOTE_COM1 is \"tcp:127.0.0.1:65536\": \"65536\" is not a port number (0-65535)"},
        BadForm{"TcpPortName", 1, "tcp:127.0.0.1:telnet",
                "WALLNOTE_COM1 is \"tcp:127.0.0.1:telnet\": \"telnet\" is not a port number (0-65535)"},
        BadForm{"TcpV6WithoutBrackets", 1, "tcp:::1:2323",
                "WALLNOTE_COM1 is \"tcp:::1:2323\": an IPv6 address is written in brackets, as in tcp:[::1]:2323"},
        BadForm{"ConnectPortOnly", 1, "connect:2323",
                "WALLNOTE_COM1 is \"connect:2323\": write it connect:ADDRESS:PORT, for example "
                "connect:127.0.0.1:2323"},
        BadForm{"ConnectRawWithoutPort", 1, "connect:127.0.0.1:raw",
                "WALLNOTE_COM1 is \"connect:127.0.0.1:raw\": write it connect:ADDRESS:PORT, for example "
                "connect:127.0.0.1:2323"},
        BadForm{"ConnectPortZero", 2, "connect:127.0.0.1:0",
                "WALLNOTE_COM2 is \"connect:127.0.0.1:0\": port 0 cannot be connected to (1-65535)"},
        BadForm{"ConnectUnknownMode", 1, "connect:127.0.0.1:23:telnet",
                "WALLNOTE_COM1 is \"connect:127.0.0.1:23:telnet\": \"telnet\" after the port is not \"raw\""},
        BadForm{"ConnectV6WithoutBrackets", 1, "connect:::1:23",
                "WALLNOTE_COM1 is \"connect:::1:23\": an IPv6 address is written in brackets, as in "
                "tcp:[::1]:2323"},
        BadForm{"ConnectNoAddress", 1, "connect::23",
                "WALLNOTE_COM1 is \"connect::23\": no address before the port"},
        BadForm{"TcpEmptyBrackets", 1, "tcp:[]:2323",
                "WALLNOTE_COM1 is \"tcp:[]:2323\": no address before the port (0.0.0.0 listens on every address)"}),
    [](const ::testing::TestParamInfo<BadForm>& param) { return param.param.name; });

// Port n is at index n - 1. WALLNOTE_COM5 and WALLNOTE_COM carry a valid value: if either were
// matched loosely, stdio could turn up on a port that should keep its device.
TEST(LineSettingsFromEnvironment, EachPortHasItsOwnVariableAndTheRestTheirDevices) {
  const host::ComLineChoices choices = host::LineChoicesFromEnvironment(
      {{"WALLNOTE_COM2", "stdio"}, {"WALLNOTE_COM3", ""}, {"WALLNOTE_COM5", "stdio"}, {"WALLNOTE_COM", "stdio"},
       {"WALLNOTE_COM4", "fd:x"}});
  EXPECT_EQ(choices[0].setting.kind, LineKind::kSerialDevice);
  EXPECT_EQ(choices[0].setting.device_path, "/dev/ttyS0");
  // A hint gives way to a setting, so unset has to tell a port left alone from one set by hand to
  // the same device.
  EXPECT_TRUE(choices[0].unset);
  EXPECT_EQ(choices[1].setting.kind, LineKind::kStdio);
  EXPECT_FALSE(choices[1].unset);
  EXPECT_EQ(choices[2].setting.device_path, "/dev/ttyS2") << "an empty value is no setting";
  EXPECT_TRUE(choices[2].unset);
  // A bad value fails its own port only: COM4 carries the reason while COM1 to COM3 are still
  // read.
  EXPECT_FALSE(choices[3].Ok());
  EXPECT_EQ(choices[3].failure, "WALLNOTE_COM4 is \"fd:x\": \"x\" is not a descriptor number");
}

}  // namespace
