/*
 * Looks up settings and turns their raw text into usable values; each failure function runs the
 * same conversion as the screens, so both agree on what is accepted.
 */
#include "wall/screen_settings.h"

#include "door/escape_sequences.h"
#include "pc/short_string.h"

namespace wall {

// The view points into `settings` and must not outlive it; set but empty reads the same as unset.
std::string_view SettingValue(const pc::PcSettings& settings, std::string_view name) {
  const auto found = settings.environment.find(std::string(name));
  return found == settings.environment.end() ? std::string_view() : std::string_view(found->second);
}

std::string LowLevelText(std::string_view value) {
  std::string text;
  for (const char c : door::WithoutEscapeSequences(value)) {
    // Unsigned, or a byte such as 0xC4 would be negative where char is signed and be dropped.
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte != 0x7F) text.push_back(c);
  }
  return text;
}

std::string LowLevelTextFailure(const std::string& name, std::string_view value) {
  // Counts what is left after filtering: 79 letters and a tab pass, 80 letters fail.
  const std::size_t length = LowLevelText(value).size();
  if (length <= kMostLowLevelTextBytes) return "";
  return name + " is " + std::to_string(length) + " characters long: it takes one line of at most " +
         std::to_string(kMostLowLevelTextBytes);
}

std::optional<bool> ParseShowAfterSave(std::string_view value) {
  const std::string word = pc::UpperAscii(value);
  if (word.empty() || word == "NO") return false;
  if (word == "YES") return true;
  return std::nullopt;
}

// An unset value passes, since empty parses as no; "1" gets the message.
std::string ShowAfterSaveFailure(const std::string& name, std::string_view value) {
  if (ParseShowAfterSave(value).has_value()) return "";
  return name + " is \"" + std::string(value) + "\": it takes yes or no";
}

}  // namespace wall
