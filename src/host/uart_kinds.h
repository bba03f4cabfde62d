// The UARTs a serial card may carry, as the WALLNOTE_UART<n> settings name them: one list for
// the settings check, which refuses any other word, and for the cards the stand-in builds.
#pragma once

#include <array>
#include <string_view>

namespace host {

// WALLNOTE_UART<n>, n 1-4: the UART on COM<n>'s card.
inline constexpr std::string_view kUartSettingPrefix = "WALLNOTE_UART";
// The words, taken in any letter case, from the oldest UART to the newest: the 8250, the
// 16450, and the 16550A with its FIFOs.
inline constexpr std::array<std::string_view, 3> kUartKindWords = {"8250", "16450", "16550a"};

}  // namespace host
