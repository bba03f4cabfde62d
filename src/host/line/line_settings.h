// Which line stands behind each serial port COM1-COM4: the settings WALLNOTE_COM1 to
// WALLNOTE_COM4, read into one choice per port. Pure: nothing here opens anything.
//
//   stdio              the caller is on standard input and output
//   fd:N               a connected socket on descriptor N, spoken to in telnet
//   fd:N:raw           the same socket with no telnet
//   tcp:ADDRESS:PORT   listen there and wait for one caller, then as fd:N
//                      (an IPv6 address in brackets: tcp:[::1]:2323; port 0: any free one)
//   connect:ADDRESS:PORT      connect to a port that the BBS listens on, then as fd:N
//   connect:ADDRESS:PORT:raw  the same with no telnet
//   /dev/...           a serial device, by its full path
//   unset or empty     /dev/ttyS0 for COM1 ... /dev/ttyS3 for COM4
//
// The words stdio, fd, raw, tcp and connect may be written in any letter case.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>

#include "host/host.h"
#include "host/line/utf8_line.h"

namespace host {

enum class LineKind { kSerialDevice, kStdio, kTelnetSocket, kRawSocket, kTcpListen, kTcpConnect };

struct LineSetting {
  LineKind kind = LineKind::kSerialDevice;
  std::string device_path;  // kSerialDevice
  int fd = -1;              // kTelnetSocket, kRawSocket
  std::string address;      // kTcpListen, kTcpConnect: a host name or numeric address, without brackets
  std::uint16_t port = 0;   // kTcpListen (0 lets the system choose a free port), kTcpConnect
  bool telnet = true;       // kTcpConnect: false for :raw, a BBS that does the telnet itself
  // WALLNOTE_CHARSET, and whether the door's locale is UTF-8 (for auto on a stdio line).
  CharsetSetting charset = CharsetSetting::kCp437;
  bool locale_utf8 = false;
  Charset ChosenCharset() const { return ChooseCharset(charset, kind == LineKind::kStdio, locale_utf8); }
};

// One port's setting as read, or the plain one-line reason it cannot be used.
struct LineChoice {
  LineSetting setting;
  std::string failure;  // empty when the setting is good
  bool unset = false;   // no setting: the port's own /dev/ttyS device
  bool Ok() const { return failure.empty(); }
};

using ComLineChoices = std::array<LineChoice, kComPorts>;

// The name of the setting for a port: "WALLNOTE_COM1" for com_number 1.
std::string LineSettingName(int com_number);
// Reads one port's setting; an empty value is the same as none: the port's /dev/ttyS device.
LineChoice ParseLineSetting(int com_number, std::string_view value);
// Every port's choice, from the environment's WALLNOTE_COM1 to WALLNOTE_COM4, each with the
// charset of WALLNOTE_CHARSET and the locale.
ComLineChoices LineChoicesFromEnvironment(const std::map<std::string, std::string>& environment);
// Every port on its /dev/ttyS device, as with no settings at all.
ComLineChoices DefaultLineChoices();

// The highest descriptor of the door's standard streams (0-2). A BBS that names one of them
// as its telnet handle means the door's own standard input and output, never a socket to
// speak telnet on (ENiGMA writes 0; a socket there is the BBS's stdio bridge), so such a
// handle gives the stdio line.
inline constexpr int kLastStandardStream = 2;

// True when a hinted handle is worth looking at as a socket: above the standard streams.
bool HintedHandleMayBeASocket(const LineHint& hint);
// The line for a port that no setting names, as the BBS's hint describes it: the telnet
// socket on the handle when `handle_is_connected_socket` (which the caller has checked on
// the descriptor), else the stdio line. A hint of kNone keeps `unset_choice`.
LineChoice HintedLineChoice(const LineChoice& unset_choice, const LineHint& hint, bool handle_is_connected_socket);
// The line a session would take for port `com_number` (1-4) without looking at descriptors:
// its setting, or for an unset port the line the hint describes, a hinted handle above the
// standard streams taken for the BBS's socket (which it is once the BBS starts the door).
LineChoice ExpectedLineChoice(const ComLineChoices& choices, int com_number, const LineHint& hint);

}  // namespace host
