// The door's one list of settings: every key of the settings file, what it takes, its
// default and what it means. A key is also its WALLNOTE_ environment setting (charset is
// WALLNOTE_CHARSET) when it has one; the keys of the fifteen-line configuration name its
// line. --help, the example settings file and the checks of the man page and README come
// from this list, so adding a setting is adding one entry to it. Pure: strings only.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace host::settings {

// What a key's value is, for the checks the settings file makes itself; a WALLNOTE_
// setting's value is checked by that setting's own check.
enum class KeyKind {
  kText,      // a line of text (a name, a folder)
  kNumber,    // a whole number from `low` to `high`
  kYesNo,     // yes or no
  kWord,      // one of the words the door's own check of the key knows
  kVariable,  // a WALLNOTE_ setting, checked as the environment's is
};

struct SettingKey {
  std::string_view name;           // the key; a family ("drive_") is the start of its keys
  KeyKind kind = KeyKind::kText;
  int line = 0;                    // its line in the fifteen-line configuration, 0 for none
  bool variable = false;           // it is also the setting WALLNOTE_<NAME>
  bool family = false;             // drive_<letter>: `name` is the prefix, one letter follows
  std::string_view takes;          // the value's form, as --help shows it
  std::string_view default_value;  // as the file would write it; "" for a setting unset by default
  std::string_view default_words;  // the default in words, for a setting unset by default
  std::string_view meaning;
  std::int32_t low = 0, high = 0;  // a number's range
};

std::span<const SettingKey> SettingKeys();
// The key `name` is (any letter case), a family's member included; nullptr for none.
const SettingKey* KeyNamed(std::string_view name);
// The known key nearest to `name` by edits of letters, "" when none is near.
std::string NearestKey(std::string_view name);
// The environment setting of a key: WALLNOTE_ and the key in capitals.
std::string VariableOfKey(std::string_view key);

// The keys as --help lists them: one key a line with its form, default and meaning.
std::string KeyTableForHelp();
// The example settings file: every key with its default, commented out, with its meaning.
std::string ExampleSettingsFile();

}  // namespace host::settings
