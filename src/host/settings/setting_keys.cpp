/*
 * Keeps the door's settings as one compile-time table, kKeys, and answers questions about keys
 * from it. KeyNamed looks a name up exactly, NearestKey finds the closest spelling, and
 * KeyTableForHelp and ExampleSettingsFile print the table as text, so a new entry appears in
 * lookup, suggestion, help and example file at once. The table's order is the order of both texts
 * and also settles ties in NearestKey. Nothing here changes at run time, so the functions can be
 * called in any order. Values are not checked here; the table only carries their forms and ranges.
 */
#include "host/settings/setting_keys.h"

#include <algorithm>
#include <cctype>
#include <vector>

namespace host::settings {

namespace {

// The two level bounds are the range of a signed 16-bit number.
constexpr std::int32_t kLargestLevel = 32767;
constexpr std::int32_t kSmallestLevel = -32768;
constexpr std::int32_t kLastColour = 15;
constexpr std::int32_t kMostPosts = 100;
// The largest value the std::int32_t field `high` can hold, so locked_speed has no upper bound but
// that of its type.
constexpr std::int32_t kFastestSpeed = 2147483647;
// A name two edits away still gets a suggestion, one three edits away gets none.
constexpr std::size_t kNearestEdits = 2;
// Deeper than the two blanks before a key's own line, so that the wrapped meaning stands out below
// it.
constexpr std::size_t kHelpIndent = 6;

// The one list. Order: the fifteen lines, then the WALLNOTE_ settings. Each entry names only
// the fields it sets; GCC would warn of the others, which have their defaults.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
constexpr SettingKey kKeys[] = {
    {.name = "bbs_type", .kind = KeyKind::kWord, .line = 1,
     .takes = "GAP|PCB|SF|RBBS|WC|TRIBBS|WWIV|DOOR32", .default_value = "DOOR32",
     .meaning = "the drop file the BBS writes: GAP DOOR.SYS, PCB PCBOARD.SYS, SF SFDOORS.DAT, RBBS DORINFO1.DEF, "
                "WC CALLINFO.BBS, TRIBBS TRIBBS.SYS, WWIV CHAIN.TXT, DOOR32 DOOR32.SYS"},
    {.name = "drop_dir", .kind = KeyKind::kText, .line = 2, .variable = true, .takes = "FOLDER",
     .default_value = ".", .meaning = "the folder of the drop file (--drop on the command line wins)"},
    {.name = "bbs_name", .kind = KeyKind::kText, .line = 3, .takes = "TEXT", .default_value = "",
     .default_words = "none", .meaning = "the BBS's name"},
    {.name = "locked_speed", .kind = KeyKind::kNumber, .line = 5, .takes = "BPS", .default_value = "0",
     .meaning = "the locked port speed in bits per second, 0 when the port is not locked", .low = 0,
     .high = kFastestSpeed},
    {.name = "inbound", .kind = KeyKind::kText, .line = 6, .takes = "FOLDER", .default_value = "inbound",
     .meaning = "the InterBBS inbound folder"},
    {.name = "outbound", .kind = KeyKind::kText, .line = 7, .takes = "FOLDER", .default_value = "outbound",
     .meaning = "the InterBBS outbound folder"},
    {.name = "netmail", .kind = KeyKind::kText, .line = 8, .takes = "FOLDER", .default_value = "netmail",
     .meaning = "the InterBBS netmail folder"},
    {.name = "post_level", .kind = KeyKind::kNumber, .line = 9, .takes = "LEVEL", .default_value = "0",
     .meaning = "the lowest security level that may post (a local logon has 0)", .low = kSmallestLevel,
     .high = kLargestLevel},
    {.name = "frame_color", .kind = KeyKind::kNumber, .line = 10, .takes = "1-15", .default_value = "9",
     .meaning = "the colour of the frame (1 blue ... 14 yellow, 15 white)", .low = 1, .high = kLastColour},
    {.name = "label_color", .kind = KeyKind::kNumber, .line = 11, .takes = "1-15", .default_value = "11",
     .meaning = "the colour of the \"From:\" label", .low = 1, .high = kLastColour},
    {.name = "author_color", .kind = KeyKind::kNumber, .line = 12, .takes = "1-15", .default_value = "14",
     .meaning = "the colour of the author", .low = 1, .high = kLastColour},
    {.name = "message_color", .kind = KeyKind::kNumber, .line = 13, .takes = "1-15", .default_value = "15",
     .meaning = "the colour of the message", .low = 1, .high = kLastColour},
    {.name = "max_posts", .kind = KeyKind::kNumber, .line = 14, .takes = "1-100", .default_value = "20",
     .meaning = "the most posts the wall keeps", .low = 1, .high = kMostPosts},
    {.name = "handles", .kind = KeyKind::kYesNo, .line = 15, .takes = "yes|no", .default_value = "yes",
     .meaning = "yes lets callers post under a handle, no always under their name"},
    {.name = "com1", .kind = KeyKind::kVariable, .variable = true, .takes = "LINE", .default_value = "/dev/ttyS0",
     .meaning = "what stands behind COM1: stdio, fd:N, fd:N:raw, tcp:ADDRESS:PORT, connect:ADDRESS:PORT or a "
                "serial device"},
    {.name = "com2", .kind = KeyKind::kVariable, .variable = true, .takes = "LINE", .default_value = "/dev/ttyS1",
     .meaning = "what stands behind COM2"},
    {.name = "com3", .kind = KeyKind::kVariable, .variable = true, .takes = "LINE", .default_value = "/dev/ttyS2",
     .meaning = "what stands behind COM3"},
    {.name = "com4", .kind = KeyKind::kVariable, .variable = true, .takes = "LINE", .default_value = "/dev/ttyS3",
     .meaning = "what stands behind COM4"},
    {.name = "uart1", .kind = KeyKind::kVariable, .variable = true, .takes = "8250|16450|16550a",
     .default_value = "16550a", .meaning = "the UART on the card of COM1"},
    {.name = "uart2", .kind = KeyKind::kVariable, .variable = true, .takes = "8250|16450|16550a",
     .default_value = "16550a", .meaning = "the UART on the card of COM2"},
    {.name = "uart3", .kind = KeyKind::kVariable, .variable = true, .takes = "8250|16450|16550a",
     .default_value = "16550a", .meaning = "the UART on the card of COM3"},
    {.name = "uart4", .kind = KeyKind::kVariable, .variable = true, .takes = "8250|16450|16550a",
     .default_value = "16550a", .meaning = "the UART on the card of COM4"},
    {.name = "drive_", .kind = KeyKind::kVariable, .variable = true, .family = true, .takes = "FOLDER",
     .default_words = "C: is /, other letters name no folder",
     .meaning = "drive_<letter>: the host folder a DOS drive letter names, as drive_d = /srv/bbs"},
    {.name = "charset", .kind = KeyKind::kVariable, .variable = true, .takes = "cp437|utf8|auto",
     .default_value = "auto", .meaning = "the caller's character set"},
    {.name = "wrap", .kind = KeyKind::kVariable, .variable = true, .takes = "bbs|vt|auto", .default_value = "auto",
     .meaning = "how the caller's terminal wraps at column 80"},
    {.name = "log", .kind = KeyKind::kVariable, .variable = true, .takes = "PATH", .default_words = "no log",
     .meaning = "a file to which one line per event is appended"},
    {.name = "export", .kind = KeyKind::kVariable, .variable = true, .takes = "PATH[:PATH...]",
     .default_words = "none", .meaning = "files rewritten after every change of the wall (.json, .html, .htm, .ans)"},
    {.name = "console", .kind = KeyKind::kVariable, .variable = true, .takes = "PATH",
     .default_words = "no console", .meaning = "a Unix socket on which the door listens for the sysop's console"},
    {.name = "shell", .kind = KeyKind::kVariable, .variable = true, .takes = "on|/PATH",
     .default_words = "Alt+D runs nothing", .meaning = "the shell of the sysop's Alt+D"},
};
#pragma GCC diagnostic pop

// The cast matters: std::tolower is undefined for a negative value other than EOF, and a plain
// char above 127 can be negative.
char Lower(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }

// KeyNamed and NearestKey lower only the name they are given, so the names in kKeys must be
// written in lower case; an entry with a capital in it could never be matched exactly.
std::string Lowered(std::string_view text) {
  std::string lowered(text);
  std::transform(lowered.begin(), lowered.end(), lowered.begin(), Lower);
  return lowered;
}

// The edits (insert, delete, change, swap of neighbours) that turn one word into the other.
std::size_t Edits(std::string_view a, std::string_view b) {
  // d[i][j] is the number of edits between the first i letters of `a` and the first j of `b`. The
  // extra row and column stand for the empty word, so empty input needs no case of its own.
  std::vector<std::vector<std::size_t>> d(a.size() + 1, std::vector<std::size_t>(b.size() + 1));
  // Against an empty word the only way is to delete or insert each letter, hence i and j
  // themselves.
  for (std::size_t i = 0; i <= a.size(); ++i) d[i][0] = i;
  for (std::size_t j = 0; j <= b.size(); ++j) d[0][j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    for (std::size_t j = 1; j <= b.size(); ++j) {
      // The cheapest of three steps: delete a letter of `a`, insert one of `b`, or go on from
      // both, which is free when the letters agree.
      d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1)});
      // Two neighbours swapped count as one edit, not two: for "lgo" and "log" the last cell is
      // d[1][1] + 1 = 1. The tests on i and j come first because the indices reach back two
      // places.
      if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1]) d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
    }
  }
  return d[a.size()][b.size()];
}

// The text in lines of at most kWidth bytes, each line begun with `start`.
std::string Wrapped(std::string_view text, std::string_view start) {
  // The width includes `start` but not the line's newline.
  constexpr std::size_t kWidth = 79;
  std::string wrapped;
  std::string line(start);
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t end = text.find(' ', at);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view word = text.substr(at, end - at);
    // A line breaks only when it already holds a word, so a word too long for the width stays
    // whole on its own line and no line is left with nothing but `start`.
    if (line.size() > start.size() && line.size() + 1 + word.size() > kWidth) {
      wrapped += line + "\n";
      line = std::string(start);
    }
    if (line.size() > start.size()) line += ' ';
    line += word;
    // Steps over the blank; after the last word this is past the end of the text, which ends the
    // loop.
    at = end + 1;
  }
  return wrapped + line + "\n";
}

// A family's stored name is only a prefix, so "drive_" is shown as "drive_<letter>".
std::string ShownName(const SettingKey& key) { return std::string(key.name) + (key.family ? "<letter>" : ""); }

// The value wins over the words: default_words counts only for an entry whose default_value is
// empty, as with bbs_name, shown as "none".
std::string DefaultShown(const SettingKey& key) {
  if (!key.default_value.empty()) return std::string(key.default_value);
  return std::string(key.default_words);
}

}  // namespace

// The span views the static table, so it and the pointers KeyNamed returns stay good for the whole
// run.
std::span<const SettingKey> SettingKeys() { return kKeys; }

// For a family's member the result is the family's entry: "Drive_D" gives the one named "drive_",
// so a caller that needs the letter must take it from its own `name`.
const SettingKey* KeyNamed(std::string_view name) {
  const std::string lowered = Lowered(name);
  for (const SettingKey& key : kKeys) {
    if (!key.family && lowered == key.name) return &key;
    // Exactly one letter must follow the prefix: "drive_" alone, "drive_dd" and "drive_5" all
    // match nothing.
    if (key.family && lowered.size() == key.name.size() + 1 && lowered.compare(0, key.name.size(), key.name) == 0 &&
        std::isalpha(static_cast<unsigned char>(lowered.back())) != 0) {
      return &key;
    }
  }
  return nullptr;
}

// Measures the name against one candidate for each entry and returns the candidate itself, not the
// entry's name, so a family yields a complete key such as "drive_d".
std::string NearestKey(std::string_view name) {
  const std::string lowered = Lowered(name);
  std::string nearest;
  // One more than the limit, so the strict comparison below accepts two edits at most and
  // `nearest` stays empty when no key comes that close.
  std::size_t fewest = kNearestEdits + 1;
  for (const SettingKey& key : kKeys) {
    // a family's member of the same last letter, drive_c when that is no letter
    const bool letter = !lowered.empty() && std::isalpha(static_cast<unsigned char>(lowered.back())) != 0;
    // "drve_d" is compared with "drive_d", one edit away; "drive_5" ends in no letter, so it is
    // compared with "drive_c", also one edit away.
    const std::string candidate = key.family ? std::string(key.name) + (letter ? lowered.back() : 'c') : std::string(key.name);
    const std::size_t edits = Edits(lowered, candidate);
    // Only a smaller count replaces the candidate, so the first in the table wins a tie: "com5" is
    // one edit from com1 to com4 and gives "com1".
    if (edits < fewest) {
      fewest = edits;
      nearest = candidate;
    }
  }
  return nearest;
}

// Purely a change of spelling: it does not look the key up or ask whether its entry has `variable`
// set, so the caller does that first, as ExampleSettingsFile does.
std::string VariableOfKey(std::string_view key) {
  std::string variable = "WALLNOTE_";
  for (const char c : key) variable.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(c))));
  return variable;
}

std::string KeyTableForHelp() {
  std::string table;
  for (const SettingKey& key : kKeys) {
    table += "  " + ShownName(key) + " = " + std::string(key.takes) + "\n";
    // The default is joined to the meaning before wrapping, so the two flow as one paragraph.
    // "empty" stands in for an entry that has neither a default value nor default words.
    table += Wrapped(std::string(key.meaning) + " (default: " + (DefaultShown(key).empty() ? "empty" : DefaultShown(key)) + ")",
                     std::string(kHelpIndent, ' '));
  }
  return table;
}

// Only the [wallnote] header is left uncommented, so a copy used as it stands sets nothing and
// every default holds.
std::string ExampleSettingsFile() {
  std::string text =
      "; Wallnote's settings file: one for every node of the BBS.\n"
      ";\n"
      "; Start the door with it:  wallnote wallnote.ini [--node N] [--drop PATH] [other words]\n"
      "; Every key is shown with its default; take the ; off a line to set it. A value on the\n"
      "; command line wins over the environment (WALLNOTE_<KEY>), the environment over this\n"
      "; file, the file over the defaults. A [node N] section sets values for node N alone, and\n"
      "; %N in a value is the node number, as in  drop_dir = /srv/bbs/node%N\n"
      "\n"
      "[wallnote]\n";
  for (const SettingKey& key : kKeys) {
    text += "\n" + Wrapped(key.meaning, "; ");
    text += "; takes " + std::string(key.takes);
    if (key.line != 0) text += "; line " + std::to_string(key.line) + " of the fifteen-line configuration";
    // The conditional yields a string_view, for a family one into a temporary string. That string
    // lives until the end of this statement, long enough for the call, but the view must not be
    // kept in a variable.
    if (key.variable) text += "; also " + VariableOfKey(key.family ? std::string(key.name) + "<letter>" : key.name);
    text += "\n";
    // Without this line a key such as log, printed as ";log =", would not tell what leaving it
    // unset means.
    if (key.default_value.empty() && !key.default_words.empty()) text += "; (default: " + std::string(key.default_words) + ")\n";
    // A family needs a real member to show, so drive_ is written as ";drive_c = /", in line with
    // its default words.
    const std::string name = key.family ? std::string(key.name) + "c" : std::string(key.name);
    const std::string value = key.family ? std::string("/") : std::string(key.default_value);
    text += ";" + name + " =" + (value.empty() ? "" : " " + value) + "\n";
  }
  text +=
      "\n"
      "; Values for one node only, for instance node 2 on its own line:\n"
      ";[node 2]\n"
      ";com1 = connect:127.0.0.1:2302:raw\n";
  return text;
}

}  // namespace host::settings
