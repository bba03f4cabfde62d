// The check of the sysop's lists (the word list, the banned callers, the banned systems):
// each list that is set, read as the session reads it, shown pattern by pattern, or why the
// session would not take it.
#pragma once

#include "pc/dos.h"
#include "pc/pc.h"
#include "sysop/check/report.h"

namespace wall::check {

// Patterns of one list shown, at most; the count of the rest is said.
inline constexpr std::size_t kListLinesShown = 100;

void CheckPostRules(Report& report, const pc::PcSettings& settings, pc::Dos& dos);

}  // namespace wall::check
