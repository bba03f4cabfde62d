// The WALLNOTE_ settings read above the Linux binding (the shell, the drop folder, the export,
// the sysop's lists and screens), each with its check; with the binding's own checks they are
// every setting the door reads, so the environment's and the settings file's values are
// refused by the same words.
#pragma once

#include "host/system/settings_check.h"

namespace wall {

host::SettingChecks SettingChecksAboveTheHost();

}  // namespace wall
