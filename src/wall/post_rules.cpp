/*
 * Fills wall.rules from the sysop's pattern lists and judges posts against them. LoadPostRules has
 * to run before either judge, as both only read the rules it leaves. Each judge checks its ban
 * list first and then hands the text fields to Refuses, which masks them in place only when it
 * refuses none of them. Bans and refusals are logged here, while acting on a verdict is left to
 * the calling code.
 */
#include "wall/post_rules.h"

#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "ibbs/node_list.h"
#include "ibbs/sysop_notice.h"
#include "pc/event_log.h"
#include "wall/wall.h"
#include "wall/word_filter.h"

namespace wall {

namespace {

PatternList& ListOf(PostRules& rules, ListKind kind) {
  switch (kind) {
    case ListKind::kWords: return rules.words;
    case ListKind::kCallers: return rules.banned_callers;
    case ListKind::kSystems: return rules.banned_systems;
  }
  // Reached only by a kind that has no case above.
  return rules.words;
}

// The word filter over the fields of a post: true when it refuses one (the first word refused
// kept); else the fields are masked as the list says. A refused post keeps its words, to be
// edited.
bool Refuses(const PatternList& words, std::initializer_list<ShortString*> fields, std::string& refused_word) {
  // The filter works on copies: if Line1 is masked and Line2 is then refused, the post still holds
  // both lines as they were written.
  std::vector<std::string> texts;
  bool refused = false;
  for (const ShortString* field : fields) {
    texts.push_back(field->str());
    const FilterResult result = FilterWords(words, texts.back());
    // Tested before `refused` is updated, so a later refused field does not replace the word
    // already kept.
    if (result.refused && !refused) refused_word = result.refused_word;
    refused = refused || result.refused;
  }
  if (refused) return true;
  std::size_t n = 0;
  // The copies were made in the order of the fields, so counting up pairs each field with its own
  // text.
  for (ShortString* field : fields) field->Assign(texts[n++]);
  return false;
}

}  // namespace

std::string ListPath(const std::map<std::string, std::string>& environment, const ListSetting& list) {
  const auto found = environment.find(list.setting);
  return found == environment.end() ? std::string() : found->second;
}

void LoadPostRules(Wall& wall) {
  // A repeated load starts from empty lists, and caller_banned stays false when the unattended
  // return below skips the check.
  wall.rules = PostRules{};
  for (const ListSetting& list : kListSettings) {
    const std::string path = ListPath(wall.door.pc.settings.environment, list);
    if (path.empty()) continue;
    ListReadResult read = ReadPatternList(wall.door.pc.dos, path, list.kind);
    if (read.problem != ListProblem::kNone) {
      ibbs::TellSysopAndEnd(wall.door,
                            "The SysOp's " + std::string(list.title) + " (" + list.setting +
                                ") cannot be used: " + ListProblemText(read) + "!",
                            wall.Unattended ? ibbs::SetupErrorPause::kNone : ibbs::SetupErrorPause::kPause);
    }
    ListOf(wall.rules, list.kind) = std::move(read.list);
  }
  // The import command serves no caller.
  if (wall.Unattended) return;
  // JudgeLocalPost does not look at this flag, so code that lets the caller write a post has to
  // test it itself.
  wall.rules.caller_banned = ListMatchesWhole(wall.rules.banned_callers, wall.door.session.UserName.view());
  if (wall.rules.caller_banned) {
    wall.door.pc.log.Write("banned caller may not post caller=" +
                           pc::EventLog::Quoted(wall.door.session.UserName.view()));
  }
}

LocalVerdict JudgeLocalPost(Wall& wall, PostRecord& post, bool under_handle) {
  LocalVerdict verdict;
  const PostRules& rules = wall.rules;
  pc::EventLog& log = wall.door.pc.log;
  // The handle is matched before the filter can mask it, since a masked handle might no longer
  // match its pattern. The drop file name is skipped here because caller_banned already covers it.
  if (under_handle && ListMatchesWhole(rules.banned_callers, post.Author.view())) {
    log.Write("banned handle may not post author=" + pc::EventLog::Quoted(post.Author.view()));
    verdict.kind = LocalVerdict::Kind::kBannedHandle;
    return verdict;
  }
  const bool refused = under_handle ? Refuses(rules.words, {&post.Author, &post.Line1, &post.Line2}, verdict.word)
                                    : Refuses(rules.words, {&post.Line1, &post.Line2}, verdict.word);
  if (refused) {
    log.Write("post refused by the word filter author=" + pc::EventLog::Quoted(post.Author.view()));
    verdict.kind = LocalVerdict::Kind::kRefusedByWords;
    return verdict;
  }
  return verdict;
}

ImportVerdict JudgeImportedPost(Wall& wall, ibbs::PacketPost& post, std::string_view packet_host_path) {
  const PostRules& rules = wall.rules;
  pc::EventLog& log = wall.door.pc.log;
  const std::string where =
      " file=" + pc::EventLog::Quoted(packet_host_path) + " origin=" + pc::EventLog::Quoted(post.Origin.view());
  // With no banned systems the address key is not worked out. The patterns are held against that
  // key, not against the whole origin line.
  if (!rules.banned_systems.entries.empty() &&
      ListMatchesWhole(rules.banned_systems, ibbs::OriginAddressKey(post.Origin.view()))) {
    log.Write("packet from a banned system deleted" + where);
    return ImportVerdict::kBannedSystem;
  }
  // Refuses needs somewhere to put the word, but an import verdict does not carry it and the log
  // line leaves it out.
  std::string word;
  if (Refuses(rules.words, {&post.Author, &post.Line1, &post.Line2}, word)) {
    log.Write("packet refused by the word filter deleted" + where + " author=" + pc::EventLog::Quoted(post.Author.view()));
    return ImportVerdict::kRefusedByWords;
  }
  return ImportVerdict::kTaken;
}

}  // namespace wall
