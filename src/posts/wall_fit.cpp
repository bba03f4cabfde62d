/*
 * Finds the first record whose author or origin line betrays the wrong record length, and words
 * the refusal that names it.
 */
#include "posts/wall_fit.h"

#include <string>

namespace wall {

namespace {

constexpr std::string_view kOriginMark = "*Origin: ";
constexpr std::string_view kFidoOriginMark = " * Origin";

// A line shorter than the prefix gives a shorter substr and compares unequal.
bool StartsWith(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

}  // namespace

bool LooksLikeOrigin(std::string_view line) { return StartsWith(line, kOriginMark) || StartsWith(line, kFidoOriginMark); }

void ModeFitCheck::Take(std::size_t number, const PostRecord& record) {
  // Only the first misfit is kept. Zero means none, so records must be numbered from 1.
  if (first_misfit_ != 0) return;
  bool fits = !LooksLikeOrigin(record.Author.view());
  // A three-line wall read by fours puts the second post's author here, a misfit at post 1; a
  // four-line wall read by threes shows its first origin as author of post 2.
  if (inter_bbs_mode_ && !record.Origin.empty() && !LooksLikeOrigin(record.Origin.view())) fits = false;
  if (!fits) first_misfit_ = number;
}

namespace {

std::string MisfitText(bool inter_bbs_mode, std::size_t number) {
  return "wnote.dat does not fit " +
         std::string(inter_bbs_mode ? "InterBBS mode (records of four lines, the fourth an origin)"
                                    : "normal mode (records of three lines; an origin line stands where an author belongs)") +
         " at post " + std::to_string(number);
}

}  // namespace

std::string MisfitReason(bool inter_bbs_mode, std::size_t number) {
  // The advice names the opposite mode's command word.
  return MisfitText(inter_bbs_mode, number) + ": " + (inter_bbs_mode ? "leave out the word IBBS" : "add the word IBBS") +
         " if the wall is kept in the other mode";
}

std::string ImportMisfitReason(std::size_t number) {
  return MisfitText(true, number) + ": --import takes posts only into a wall kept in InterBBS mode; nothing was imported";
}

}  // namespace wall
