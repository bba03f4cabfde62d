// How the door divides the local 80 x 25 screen: the caller's output in the window of rows
// 1-23, the sysop's status line on rows 24-25. Start-up and the status line set these
// windows; the shutdown clears the status rows on the way out.
#pragma once

#include "host/host.h"

namespace machine {

inline constexpr int kScreenColumns = host::kScreenColumns;
inline constexpr int kScreenRows = host::kScreenRows;

// The output window: the rows that mirror the caller's screen.
inline constexpr int kOutputTopRow = 1;
inline constexpr int kOutputBottomRow = 23;

// The status line: drawn on the local console only, never sent to the caller.
inline constexpr int kStatusTopRow = 24;
inline constexpr int kStatusBottomRow = kScreenRows;

static_assert(kStatusTopRow == kOutputBottomRow + 1);

}  // namespace machine
