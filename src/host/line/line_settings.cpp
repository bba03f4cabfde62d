/*
 * Turns the text set for each serial port into a LineChoice. ParseLineSetting chooses a parser by
 * the leading word, and a bad value comes back as a choice with a failure text.
 * LineChoicesFromEnvironment does this port by port, then gives all the choices the same charset
 * and locale. A drop file's hint is applied afterwards, by HintedLineChoice or ExpectedLineChoice,
 * and the latter lets it replace only a choice marked unset.
 */
#include "host/line/line_settings.h"

#include <algorithm>
#include <limits>

#include "host/words.h"

namespace host {

namespace {

constexpr std::string_view kStdioWord = "stdio";
constexpr std::string_view kFdPrefix = "fd:";
constexpr std::string_view kRawWord = "raw";
constexpr std::string_view kTcpPrefix = "tcp:";
constexpr std::string_view kConnectPrefix = "connect:";
constexpr unsigned long kMostPort = std::numeric_limits<std::uint16_t>::max();

bool StartsWithWord(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && SameWord(text.substr(0, prefix.size()), prefix);
}

// A decimal number of digits only, at most `most`.
bool ReadNumber(std::string_view text, unsigned long most, unsigned long& number) {
  // Ten digits cover the largest limit used here, 2147483647, and even 9999999999 fits a 64-bit
  // unsigned long, so the sum below cannot wrap there. Leading zeros count towards the ten.
  if (text.empty() || text.size() > 10) return false;
  number = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return false;
    number = number * 10 + static_cast<unsigned long>(c - '0');
  }
  return number <= most;
}

std::string Quoted(std::string_view text) { return "\"" + std::string(text) + "\""; }

// Starts from a fresh choice, so anything parsed before the error is dropped and the setting holds
// only defaults; check Ok() before using it. For COM2 set to fd:x the text is: WALLNOTE_COM2 is
// "fd:x": "x" is not a descriptor number.
LineChoice Failure(int com_number, std::string_view value, const std::string& why) {
  LineChoice choice;
  choice.failure = LineSettingName(com_number) + " is " + Quoted(value) + ": " + why;
  return choice;
}

LineChoice ParseSocket(int com_number, std::string_view value) {
  std::string_view rest = value.substr(kFdPrefix.size());
  const std::size_t colon = rest.find(':');
  // Without a colon, find gives npos and substr takes all the rest. From "5:raw" this takes "5"
  // and leaves "raw" as the mode.
  const std::string_view number_text = rest.substr(0, colon);
  unsigned long fd = 0;
  if (number_text.empty()) return Failure(com_number, value, "no descriptor number after \"fd:\"");
  if (!ReadNumber(number_text, std::numeric_limits<int>::max(), fd)) {
    return Failure(com_number, value, Quoted(number_text) + " is not a descriptor number");
  }
  LineChoice choice;
  choice.setting.kind = LineKind::kTelnetSocket;
  choice.setting.fd = static_cast<int>(fd);
  if (colon != std::string_view::npos) {
    const std::string_view mode = rest.substr(colon + 1);
    if (!SameWord(mode, kRawWord)) {
      return Failure(com_number, value, Quoted(mode) + " after the descriptor is not \"raw\"");
    }
    choice.setting.kind = LineKind::kRawSocket;
  }
  return choice;
}

// ADDRESS:PORT after the word of a tcp: or connect: setting, into the choice's address and port.
bool ParseAddressAndPort(int com_number, std::string_view value, std::string_view rest, std::string_view example,
                         bool listening, LineChoice& choice) {
  // The last colon parts address from port, since an IPv6 address has colons of its own:
  // "[::1]:2323" gives "[::1]" and "2323". Unbracketed, "::1:2323" could be read in more than one
  // way, so it is refused below.
  const std::size_t colon = rest.rfind(':');
  if (colon == std::string_view::npos) {
    choice = Failure(com_number, value, "write it " + std::string(example));
    return false;
  }
  std::string_view address = rest.substr(0, colon);
  const std::string_view port_text = rest.substr(colon + 1);
  if (address.size() >= 2 && address.front() == '[' && address.back() == ']') {
    address = address.substr(1, address.size() - 2);
  } else if (address.find(':') != std::string_view::npos) {
    choice = Failure(com_number, value, "an IPv6 address is written in brackets, as in tcp:[::1]:2323");
    return false;
  }
  // Comes after the brackets are removed, so that "[]" is caught as well.
  if (address.empty()) {
    choice = Failure(com_number, value,
                     listening ? "no address before the port (0.0.0.0 listens on every address)"
                               : "no address before the port");
    return false;
  }
  if (port_text.empty()) {
    choice = Failure(com_number, value, "no port after the address");
    return false;
  }
  unsigned long port = 0;
  if (!ReadNumber(port_text, kMostPort, port)) {
    choice = Failure(com_number, value, Quoted(port_text) + " is not a port number (0-65535)");
    return false;
  }
  // Written only once every check has passed. The address is not looked up or checked for form
  // here.
  choice.setting.address = std::string(address);
  choice.setting.port = static_cast<std::uint16_t>(port);
  return true;
}

LineChoice ParseTcp(int com_number, std::string_view value) {
  LineChoice choice;
  if (!ParseAddressAndPort(com_number, value, value.substr(kTcpPrefix.size()),
                           "tcp:ADDRESS:PORT, for example tcp:127.0.0.1:2323", true, choice)) {
    return choice;
  }
  choice.setting.kind = LineKind::kTcpListen;
  return choice;
}

// connect:ADDRESS:PORT, or connect:ADDRESS:PORT:raw as fd:N:raw is written.
LineChoice ParseConnect(int com_number, std::string_view value) {
  std::string_view rest = value.substr(kConnectPrefix.size());
  LineChoice choice;
  const std::size_t last_colon = rest.rfind(':');
  const bool bracketed = !rest.empty() && rest.front() == '[';
  const std::size_t colons = static_cast<std::size_t>(std::count(rest.begin(), rest.end(), ':'));
  if (last_colon != std::string_view::npos && SameWord(rest.substr(last_colon + 1), kRawWord)) {
    choice.setting.telnet = false;
    rest = rest.substr(0, last_colon);
  } else if (!bracketed && colons >= 2 &&
             std::any_of(rest.begin() + static_cast<std::ptrdiff_t>(last_colon) + 1, rest.end(),
                         [](char c) { return c < '0' || c > '9'; })) {
    return Failure(com_number, value, Quoted(rest.substr(last_colon + 1)) + " after the port is not \"raw\"");
  }
  if (!ParseAddressAndPort(com_number, value, rest, "connect:ADDRESS:PORT, for example connect:127.0.0.1:2323",
                           false, choice)) {
    return choice;
  }
  // Only connecting refuses port 0; for listening it is a valid request for any free port.
  if (choice.setting.port == 0) return Failure(com_number, value, "port 0 cannot be connected to (1-65535)");
  choice.setting.kind = LineKind::kTcpConnect;
  return choice;
}

LineChoice DeviceChoice(std::string path) {
  LineChoice choice;
  choice.setting.kind = LineKind::kSerialDevice;
  choice.setting.device_path = std::move(path);
  return choice;
}

}  // namespace

std::string LineSettingName(int com_number) { return "WALLNOTE_COM" + std::to_string(com_number); }

LineChoice ParseLineSetting(int com_number, std::string_view value) {
  if (value.empty()) {
    LineChoice choice = DeviceChoice("/dev/ttyS" + std::to_string(com_number - 1));
    // The mark sets this apart from a written "/dev/ttyS0", which gives the same setting but must
    // not give way to a hint.
    choice.unset = true;
    return choice;
  }
  if (SameWord(value, kStdioWord)) {
    LineChoice choice;
    choice.setting.kind = LineKind::kStdio;
    return choice;
  }
  if (StartsWithWord(value, kFdPrefix)) return ParseSocket(com_number, value);
  if (StartsWithWord(value, kTcpPrefix)) return ParseTcp(com_number, value);
  if (StartsWithWord(value, kConnectPrefix)) return ParseConnect(com_number, value);
  if (value.front() == '/') return DeviceChoice(std::string(value));
  return Failure(com_number, value,
                 "it is none of stdio, fd:N, fd:N:raw, tcp:ADDRESS:PORT, connect:ADDRESS:PORT or a device path "
                 "such as /dev/ttyS0");
}

ComLineChoices LineChoicesFromEnvironment(const std::map<std::string, std::string>& environment) {
  ComLineChoices choices;
  for (int com_number = 1; com_number <= kComPorts; ++com_number) {
    const auto found = environment.find(LineSettingName(com_number));
    // The view points into the map's own string; the parsers copy what they keep, so the choices
    // may outlive the environment.
    const std::string_view value = found == environment.end() ? std::string_view() : found->second;
    choices[static_cast<std::size_t>(com_number - 1)] = ParseLineSetting(com_number, value);
  }
  const auto charset = environment.find(std::string(kCharsetSettingName));
  const CharsetSetting setting =
      ParseCharsetSetting(charset == environment.end() ? std::string_view() : std::string_view(charset->second));
  const bool locale_utf8 = LocaleIsUtf8(environment);
  // Done after parsing because the parsers build their choices afresh; failed choices get the
  // values too.
  for (LineChoice& choice : choices) {
    choice.setting.charset = setting;
    choice.setting.locale_utf8 = locale_utf8;
  }
  return choices;
}

ComLineChoices DefaultLineChoices() { return LineChoicesFromEnvironment({}); }

bool HintedHandleMayBeASocket(const LineHint& hint) {
  return hint.kind == LineHintKind::kTelnetHandle && hint.handle > kLastStandardStream;
}

LineChoice HintedLineChoice(const LineChoice& unset_choice, const LineHint& hint, bool handle_is_connected_socket) {
  if (hint.kind == LineHintKind::kNone) return unset_choice;
  LineChoice choice;
  choice.setting.charset = unset_choice.setting.charset;
  choice.setting.locale_utf8 = unset_choice.setting.locale_utf8;
  // Both conditions count: handle 5 on a connected socket becomes a telnet line on descriptor 5,
  // while handle 0 becomes stdio even if it is a socket. The new choice is no longer marked unset.
  if (HintedHandleMayBeASocket(hint) && handle_is_connected_socket) {
    choice.setting.kind = LineKind::kTelnetSocket;
    choice.setting.fd = hint.handle;
  } else {
    choice.setting.kind = LineKind::kStdio;
  }
  return choice;
}

LineChoice ExpectedLineChoice(const ComLineChoices& choices, int com_number, const LineHint& hint) {
  // com_number must be 1 to 4, as the index is not checked.
  const LineChoice& choice = choices[static_cast<std::size_t>(com_number - 1)];
  // A setting that failed to parse is not unset either, so its failure is returned and the hint
  // does not hide it.
  if (!choice.unset || hint.kind == LineHintKind::kNone) return choice;
  return HintedLineChoice(choice, hint, HintedHandleMayBeASocket(hint));
}

}  // namespace host
