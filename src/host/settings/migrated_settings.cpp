/*
 * Builds the settings text in two passes over its arguments and the key table. The first takes the
 * keys that have a configuration line, in the table's order: LineValue cuts the line down to a
 * value by the key's kind, and a variable that is not empty replaces it. The second adds the
 * variables whose keys have no line. Remarks gather in a note per key and go out as ; lines above
 * it.
 */
#include "host/settings/migrated_settings.h"

#include <cctype>

#include "host/settings/setting_keys.h"

namespace host::settings {

namespace {

constexpr std::size_t kVariablePrefix = 9;  // "WALLNOTE_"

// A number line as the door takes it: its first word.
std::string FirstWord(const std::string& line) {
  // "  12 minutes" gives "12"; a line of blanks gives an empty string, which LineValue treats as
  // no number.
  const std::size_t start = line.find_first_not_of(" \t");
  if (start == std::string::npos) return "";
  const std::size_t end = line.find_first_of(" \t", start);
  return line.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

// A value that the settings file reads back as it is: no blanks at its ends, no inline
// comment (a ; after a blank).
bool TakenWhole(const std::string& value) {
  // This test comes first because front() and back() need at least one character.
  if (value.empty()) return true;
  const auto blank = [](char c) { return c == ' ' || c == '\t'; };
  if (blank(value.front()) || blank(value.back())) return false;
  return value.find(" ;") == std::string::npos && value.find("\t;") == std::string::npos;
}

std::string Lowered(std::string text) {
  // Without the cast a byte above 0x7F could reach tolower as a negative number, which is
  // undefined.
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

std::string LineValue(const SettingKey& key, const std::string& line, std::string& note) {
  switch (key.kind) {
    case KeyKind::kNumber: {
      const std::string word = FirstWord(line);
      if (word.empty()) note = "; line " + std::to_string(key.line) + " is empty: the door took its number from a later line\n";
      return word.empty() ? std::string(key.default_value) : word;
    }
    case KeyKind::kYesNo: {
      // The first character alone decides, with no blanks skipped: "Yes" and "y" give yes, while
      // an empty line or " yes" gives no.
      const char first = line.empty() ? ' ' : static_cast<char>(std::toupper(static_cast<unsigned char>(line[0])));
      return first == 'Y' ? "yes" : "no";
    }
    case KeyKind::kWord: return FirstWord(line);
    case KeyKind::kText:
    case KeyKind::kVariable: return line;
  }
  return line;
}

}  // namespace

std::string MigratedSettingsFile(const std::string& old_name, const std::vector<std::string>& lines,
                                 const std::map<std::string, std::string>& environment) {
  std::string text = "; Wallnote's settings, made from the configuration " + old_name +
                     " and the WALLNOTE_ settings in force.\n"
                     "; Start the door with:  wallnote THIS_FILE [--node N] [--drop PATH] [other words]\n"
                     "\n[" + std::string("wallnote") + "]\n";
  for (const SettingKey& key : SettingKeys()) {
    // Keys without a line wait for the second loop, and a line beyond those given is skipped, as
    // the index below would run past the vector.
    if (key.line == 0 || key.line > static_cast<int>(lines.size())) continue;
    std::string note;
    std::string value = LineValue(key, lines[static_cast<std::size_t>(key.line) - 1], note);
    const auto variable = environment.find(VariableOfKey(key.name));
    if (key.variable && variable != environment.end() && !variable->second.empty()) {
      note += "; from " + variable->first + ", which stood for line " + std::to_string(key.line) + "\n";
      value = variable->second;
    }
    if (!TakenWhole(value)) {
      note += "; line " + std::to_string(key.line) +
              " has blanks at an end or a ; after a blank, which a settings file does not keep: check the value\n";
    }
    text += "\n; " + std::string(key.meaning) + " (line " + std::to_string(key.line) + ")\n" + note;
    text += std::string(key.name) + " =" + (value.empty() ? "" : " " + value) + "\n";
  }
  for (const auto& [name, value] : environment) {
    if (name.compare(0, kVariablePrefix, "WALLNOTE_") != 0) continue;
    const SettingKey* key = KeyNamed(name.substr(kVariablePrefix));
    // Keys with a line were written above; taking them here too would put the same key in the file
    // twice.
    if (key == nullptr || key->line != 0) continue;
    text += "\n; " + std::string(key->meaning) + " (from " + name + ")\n";
    text += Lowered(name.substr(kVariablePrefix)) + " =" + (value.empty() ? "" : " " + value) + "\n";
  }
  return text;
}

}  // namespace host::settings
