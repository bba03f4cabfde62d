/*
 * Takes posts off the wall by the numbers typed after --remove. CheckPostNumbers runs twice on the
 * same words: first for their form, with no upper bound, and again in the last callback given to
 * RemovePostRecords, against the count of records found there. The first callback feeds the mode
 * check and collects the authors of the posts named. Log lines and output are made after the
 * removal has succeeded, and WallChanged comes last.
 */
#include "sysop/remove.h"

#include <algorithm>
#include <cstdint>
#include <utility>

#include "host/line/utf8_line.h"
#include "pc/event_log.h"
#include "posts/post_records.h"
#include "posts/post_store.h"
#include "posts/wall_fit.h"
#include "sysop/list.h"
#include "sysop/wall_command.h"

namespace wall {

namespace {

// Nine digits reach 999999999, which fits an unsigned long of 32 bits, so std::stoul cannot throw
// for size.
constexpr std::size_t kMaxNumberDigits = 9;

}  // namespace

void RemovePosts(Wall& wall, const std::vector<std::string>& words, std::string& output) {
  door::Door& door = wall.door;
  if (words.empty()) RefuseCommand(door, "--remove needs the numbers of the posts to remove (see --list)");
  std::vector<std::size_t> numbers;
  // The form of each number first, then, under the lock, whether the wall has it.
  if (std::string reason = CheckPostNumbers(words, SIZE_MAX, numbers); !reason.empty()) RefuseCommand(door, reason);
  ModeFitCheck fit(wall.InterBbsMode);
  std::vector<std::pair<std::size_t, std::string>> removed;
  std::string refusal;
  const bool done = RemovePostRecords(
      door.pc, RecordLines(wall.InterBbsMode), numbers,
      [&](std::size_t number, const PostRecord& post) {
        fit.Take(number, post);
        // The pairs are added in the order the records are visited, so the output of "5 2" need
        // not follow the typed order.
        if (std::find(numbers.begin(), numbers.end(), number) != numbers.end()) {
          removed.emplace_back(number, std::string(post.Author.view()));
        }
      },
      [&](std::size_t records) {
        // A misfit is told before a bad number, since a count of records read in the wrong mode
        // says nothing about the posts.
        if (!fit.Fits()) {
          refusal = MisfitReason(wall.InterBbsMode, fit.FirstMisfit());
        } else {
          // CheckPostNumbers clears its list first, so it gets a spare one here; `numbers` is
          // still in use for this removal.
          std::vector<std::size_t> unused;
          refusal = CheckPostNumbers(words, records, unused);
        }
        return refusal.empty();
      });
  if (!done) RefuseCommand(door, refusal);
  const bool utf8 = host::LocaleIsUtf8(door.pc.settings.environment);
  for (const auto& [number, author] : removed) {
    door.pc.log.Write("post removed number=" + std::to_string(number) + " author=" + pc::EventLog::Quoted(author));
    output += "removed " + std::to_string(number) + " From: " + ListText(author, utf8) + "\n";
  }
  WallChanged(wall);
}

std::string CheckPostNumbers(const std::vector<std::string>& words, std::size_t records,
                             std::vector<std::size_t>& numbers) {
  numbers.clear();
  for (const std::string& word : words) {
    // std::stoul alone would take a sign, leading blanks or trailing letters, so the digits are
    // checked first. Leading zeros pass: "007" is post 7, and "7 007" is refused below as named
    // twice.
    const bool digits = !word.empty() && word.size() <= kMaxNumberDigits &&
                        std::all_of(word.begin(), word.end(), [](char c) { return c >= '0' && c <= '9'; });
    if (!digits) return "\"" + word + "\" is not a post number (posts are numbered from 1, as --list shows)";
    const std::size_t number = std::stoul(word);
    if (number == 0) return "there is no post 0: posts are numbered from 1, as --list shows";
    if (number > records) {
      return "there is no post " + std::to_string(number) + ": the wall has " + std::to_string(records) +
             (records == 1 ? " post" : " posts");
    }
    if (std::find(numbers.begin(), numbers.end(), number) != numbers.end()) {
      return "post " + std::to_string(number) + " is named twice";
    }
    numbers.push_back(number);
  }
  return std::string();
}

}  // namespace wall
