// The sysop's own screens, each off until its WALLNOTE_ setting is given: a title file shown
// in place of the built-in banner, a line for a caller below the posting level, and the wall
// shown again after a save.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "pc/pc.h"

namespace wall {

// The path of an ANSI file (code page 437) shown as the title; see title_file.h.
inline constexpr const char* kTitleSetting = "WALLNOTE_TITLE";
// The line shown to a caller below the posting level before the door ends.
inline constexpr const char* kLowLevelTextSetting = "WALLNOTE_LOW_LEVEL_TEXT";
// yes: the wall is shown again, from the new post, after a save; no (or unset): the door ends.
inline constexpr const char* kShowAfterSaveSetting = "WALLNOTE_SHOW_AFTER_SAVE";

// The longest low-level line: one row that does not wrap.
inline constexpr std::size_t kMostLowLevelTextBytes = 79;

// The setting's value, "" when it is not set.
std::string_view SettingValue(const pc::PcSettings& settings, std::string_view name);

// The low-level line as it is shown: code page 437 text without its control bytes (escape
// sequences dropped whole). Empty: no line, the door ends without a word.
std::string LowLevelText(std::string_view value);
// The failure line of the low-level text's check: "" when it is good.
std::string LowLevelTextFailure(const std::string& name, std::string_view value);

// yes or no in any case; empty is no; anything else is none.
std::optional<bool> ParseShowAfterSave(std::string_view value);
std::string ShowAfterSaveFailure(const std::string& name, std::string_view value);

}  // namespace wall
