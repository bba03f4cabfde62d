#include "sysop/door_settings.h"

#include <algorithm>
#include <string>
#include <utility>

#include <gtest/gtest.h>

#include "host/settings/setting_keys.h"

namespace wall {
namespace {

using host::settings::KeyNamed;
using host::settings::SettingKey;
using host::settings::SettingKeys;
using host::settings::VariableOfKey;

// The settings file's list and the door's checks name the same WALLNOTE_ settings, so no
// setting is read without a key or set in a file without its check.
TEST(DoorSettings, EachCheckIsAKeyAndEachKeyOfASettingIsChecked) {
  host::SettingChecks checks = host::LinuxSettingChecks();
  for (host::SettingCheck& check : SettingChecksAboveTheHost()) checks.push_back(std::move(check));
  for (const host::SettingCheck& check : checks) {
    const std::string key = check.name.substr(host::kSettingPrefix.size()) + (check.family ? "1" : "");
    const std::string letter_key = check.name.substr(host::kSettingPrefix.size()) + (check.family ? "c" : "");
    EXPECT_TRUE(KeyNamed(key) != nullptr || KeyNamed(letter_key) != nullptr) << check.name << " has no key";
  }
  for (const SettingKey& key : SettingKeys()) {
    if (!key.variable) continue;
    const std::string variable = VariableOfKey(std::string(key.name) + (key.family ? "c" : ""));
    const bool checked = std::any_of(checks.begin(), checks.end(), [&](const host::SettingCheck& check) {
      return check.family ? variable.compare(0, check.name.size(), check.name) == 0 : variable == check.name;
    });
    EXPECT_TRUE(checked) << variable << " has no check";
  }
}

}  // namespace
}  // namespace wall
