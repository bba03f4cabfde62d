// PCBOARD.SYS and USERS, the binary drop file and user file of PCBoard.
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "door/drop_file_frame.h"
#include "door/drop_files.h"
#include "door/escape_sequences.h"
#include "pc/dos.h"

namespace door {

namespace {

constexpr std::size_t kPcboardRecordBytes = 128;
constexpr std::size_t kUsersRecordBytes = 400;

// Bytes of the PCBOARD.SYS record; 16-bit values are little-endian.
constexpr std::size_t kGraphicsOffset = 11;        // "Y" for ANSI graphics
constexpr std::size_t kConnectSpeedOffset = 18;    // blank-padded text, "Local" for the sysop
constexpr std::size_t kConnectSpeedBytes = 5;
constexpr std::size_t kUserRecordOffset = 23;      // record in USERS, 16-bit, counted from 1
constexpr std::size_t kNameOffset = 84;            // blank-padded
constexpr std::size_t kNameBytes = 25;
constexpr std::size_t kMinutesLeftOffset = 109;    // 16-bit signed
constexpr std::size_t kPortDigitOffset = 125;      // "0" local, "1"-"4" a serial port

// Bytes of a USERS record.
constexpr std::size_t kSecurityLevelOffset = 107;  // unsigned 0-255

constexpr std::uint8_t kGraphicsYes = 'Y';
constexpr std::uint8_t kBlank = ' ';

std::string_view BytesAt(std::span<const std::uint8_t> record, std::size_t offset, std::size_t length) {
  return std::string_view(reinterpret_cast<const char*>(record.data() + offset), length);
}

std::int16_t Int16At(std::span<const std::uint8_t> record, std::size_t offset) {
  return static_cast<std::int16_t>(record[offset] | (record[offset + 1] << 8));
}

// Reads exactly record.size() bytes; a shorter rest of the file is a failure.
bool ReadRecord(pc::Dos& dos, int handle, std::span<std::uint8_t> record) {
  std::size_t filled = 0;
  while (filled < record.size()) {
    std::size_t got = 0;
    if (dos.Read(handle, record.data() + filled, record.size() - filled, got) != 0 || got == 0) return false;
    filled += got;
  }
  return true;
}

enum class RecordRead { kDone, kOpenFailed, kReadFailed };

// Reads record `number` (counted from 1) of a file of `record.size()`-byte records, opened
// for reading and writing; leaves nothing open. Numbers below 1 and records past the end of
// the file, a part record included, fail the read.
RecordRead ReadRecordOfFile(Door& door, std::string_view path, std::int32_t number, std::span<std::uint8_t> record) {
  pc::Dos& dos = door.pc.dos;
  int handle = -1;
  if (dos.Open(path, pc::OpenMode::kReadWrite, handle) != 0) return RecordRead::kOpenFailed;
  std::int64_t position = 0;
  const bool read = number >= 1 &&
                    dos.Seek(handle, static_cast<std::int64_t>(number - 1) * static_cast<std::int64_t>(record.size()),
                             pc::SeekOrigin::kStart, position) == 0 &&
                    ReadRecord(dos, handle, record);
  const bool closed = dos.Close(handle) == 0;
  return read && closed ? RecordRead::kDone : RecordRead::kReadFailed;
}

}  // namespace

void TrimBlanks(ShortString& text) {
  std::string_view rest = text.view();
  while (!rest.empty() && rest.front() == kBlank) rest.remove_prefix(1);
  while (!rest.empty() && rest.back() == kBlank) rest.remove_suffix(1);
  text = ShortString(rest);
}

void ReadPcboard(Door& door) {
  const ShortString pcboard_path = DropFilePath(door, "pcboard.sys");
  if (!FileExists(door, pcboard_path)) DropFileError(door, kNotFoundPrefix, "PCBOARD.SYS not found!");
  if (!FileExists(door, DropFilePath(door, "USERS"))) DropFileError(door, kNotFoundPrefix, "USERS not found!");

  std::array<std::uint8_t, kPcboardRecordBytes> pcboard{};
  switch (ReadRecordOfFile(door, pcboard_path, 1, pcboard)) {
    case RecordRead::kOpenFailed: DropFileError(door, kOpenErrorPrefix, "PCBOARD.SYS!");
    case RecordRead::kReadFailed: DropFileError(door, kReadingErrorPrefix, "PCBOARD.SYS!");
    case RecordRead::kDone: break;
  }

  std::array<std::uint8_t, kUsersRecordBytes> user{};
  switch (ReadRecordOfFile(door, DropFilePath(door, "users"), Int16At(pcboard, kUserRecordOffset), user)) {
    case RecordRead::kOpenFailed: DropFileError(door, kOpenErrorPrefix, "USERS!");
    case RecordRead::kReadFailed: DropFileError(door, kReadingErrorPrefix, "USERS!");
    case RecordRead::kDone: break;
  }

  DoorSession& session = door.session;
  session.ComPort = static_cast<std::int16_t>(pcboard[kPortDigitOffset] - '0');
  ShortString speed(BytesAt(pcboard, kConnectSpeedOffset, kConnectSpeedBytes));
  TrimBlanks(speed);
  std::int32_t baud = 0;
  if (!pc::ParseInteger(speed, baud)) baud = 0;  // "Local"
  // Port digit 0 beside a speed is a local session too.
  session.BaudRate = session.ComPort == 0 ? 0 : baud;
  session.UserName = ShortString(ForeignText(BytesAt(pcboard, kNameOffset, kNameBytes)));
  TrimBlanks(session.UserName);
  session.Graphics = pcboard[kGraphicsOffset] == kGraphicsYes;
  session.SecurityLevel = user[kSecurityLevelOffset];
  session.TimeAllowed = ClampedMinutesLeft(Int16At(pcboard, kMinutesLeftOffset));
}

}  // namespace door
