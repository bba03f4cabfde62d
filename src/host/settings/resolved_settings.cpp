/*
 * Settles one value per setting from the command line, the environment, the settings file and the
 * defaults, and hands the result on as configuration text, an environment and a list of sources.
 * The readers run first and fill one map each for the command line, the main section and this
 * node's section. Chosen then searches them in order of precedence, and Compose writes out what it
 * finds. Problems are collected along the way and do not stop the run, so one pass can report
 * several.
 */
#include "host/settings/resolved_settings.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <set>

#include "host/settings/setting_keys.h"
#include "host/settings/settings_file.h"

namespace host::settings {

namespace {

constexpr int kConfigurationLines = 15;
constexpr std::size_t kLongestLine = 255;  // what a line of the fifteen-line form holds
constexpr std::string_view kNodeMark = "%N";
constexpr std::string_view kNodeSection = "node";

std::string Lowered(std::string_view text) {
  std::string lowered(text);
  for (char& c : lowered) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return lowered;
}

// A whole number written in decimal, with a sign if any; nothing when it is none or too large.
std::optional<std::int64_t> WholeNumber(std::string_view text) {
  bool negative = false;
  if (!text.empty() && (text[0] == '-' || text[0] == '+')) {
    negative = text[0] == '-';
    text.remove_prefix(1);
  }
  // At most 12 digits after the sign, leading zeros included, so the value stays within
  // 999,999,999,999 and the sum below cannot overflow 64 bits. A sign alone is no number.
  if (text.empty() || text.size() > 12) return std::nullopt;
  std::int64_t value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  return negative ? -value : value;
}

std::string NodeRangeText() {
  return "a node number is " + std::to_string(kLowestNode) + "-" + std::to_string(kHighestNode);
}

std::optional<int> NodeNumber(std::string_view text) {
  const std::optional<std::int64_t> number = WholeNumber(text);
  // The range is tested on the 64-bit value, before the cast to int could cut it.
  if (!number || *number < kLowestNode || *number > kHighestNode) return std::nullopt;
  return static_cast<int>(*number);
}

// What a section header names: the main section, node N, or neither.
struct SectionName {
  bool main = false;
  bool node_word = false;  // "node" and something after it
  std::optional<int> node;
};
// "node 3" gives node_word and the number 3, "node x" gives node_word with no number, and "node"
// or "nodes" gives neither. ReadSections uses the difference to choose between the range message
// and the unknown-section one.
SectionName SectionOf(std::string_view name) {
  SectionName section;
  const std::string lowered = Lowered(name);
  if (lowered == kMainSection) {
    section.main = true;
    return section;
  }
  if (lowered.size() > kNodeSection.size() && lowered.compare(0, kNodeSection.size(), kNodeSection) == 0 &&
      (lowered[kNodeSection.size()] == ' ' || lowered[kNodeSection.size()] == '\t')) {
    section.node_word = true;
    std::string_view number = std::string_view(lowered).substr(kNodeSection.size());
    // When only blanks follow the word, find_first_not_of returns npos; the min turns that into
    // the whole length, as remove_prefix must not go past the end.
    number.remove_prefix(std::min(number.find_first_not_of(" \t"), number.size()));
    section.node = NodeNumber(number);
  }
  return section;
}

bool HasControlByte(std::string_view value) {
  return std::any_of(value.begin(), value.end(), [](char c) {
    // Bytes from 0x80 up pass; with a signed char they would compare as negative, below 0x20, and
    // be reported.
    const auto byte = static_cast<unsigned char>(c);
    return (byte < 0x20 && byte != '\t') || byte == 0x7F;
  });
}

std::string Substituted(std::string value, int node) {
  const std::string number = std::to_string(node);
  // The search goes on after the inserted digits: "/bbs/n%N/%N" with node 12 becomes
  // "/bbs/n12/12". The mark is matched in capitals only.
  for (std::size_t at = value.find(kNodeMark); at != std::string::npos; at = value.find(kNodeMark, at + number.size())) {
    value.replace(at, kNodeMark.size(), number);
  }
  return value;
}

// One value chosen for a key, and where from.
struct Choice {
  std::string value;
  std::string source;
  bool set = false;  // not the default
};

// Good for one Run, which moves the result out. The request is held by reference and must outlive
// the object.
class Resolver {
 public:
  explicit Resolver(const ResolveRequest& request) : request_(request) {}

  Resolved Run() {
    // The command line goes first because its node number decides which node section is taken and
    // what %N means in the main section.
    ReadCommandLine();
    const ParsedFile parsed = ParseSettingsText(request_.text);
    for (const Fault& fault : parsed.faults) Problem(fault.line, fault.text);
    // After a syntax fault no entry of the file is taken, and Compose works from the command line,
    // the environment and the defaults.
    if (parsed.faults.empty()) {
      ReadSections(parsed);
      ReadEntries(parsed);
    }
    // composed also with problems, for the check to show what the rest would be
    Compose();
    return std::move(out_);
  }

 private:
  void Problem(int line, const std::string& text) {
    // Gives "path:12: text", or "path: text" when the line is 0.
    out_.problems.push_back(request_.path + (line > 0 ? ":" + std::to_string(line) : "") + ": " + text);
  }
  void CommandLineProblem(const std::string& text) { out_.problems.push_back(text); }

  void ReadCommandLine() {
    const std::vector<std::string>& words = request_.arguments;
    // The first word is passed on without being compared with the options, which are looked for
    // from the second word on.
    if (!words.empty()) out_.arguments.push_back(words.front());
    for (std::size_t i = 1; i < words.size(); ++i) {
      const std::string& word = words[i];
      if (word != kNodeOption && word != kDropOption) {
        out_.arguments.push_back(word);
        continue;
      }
      if (i + 1 >= words.size()) {
        CommandLineProblem(word + (word == kNodeOption ? " takes the node number: " : " takes a drop folder or a drop file: ") +
                           "wallnote " + request_.path + " " + word + (word == kNodeOption ? " N" : " PATH"));
        continue;
      }
      const std::string& value = words[++i];
      if (word == kNodeOption) {
        // A bad number leaves the node unset, so no node section is taken and a %N in the main
        // section becomes a problem of its own.
        out_.node = NodeNumber(value);
        if (!out_.node) CommandLineProblem(std::string(kNodeOption) + " " + value + ": " + NodeRangeText());
      } else {
        ReadDrop(value);
      }
    }
  }

  // A drop file's path names its folder and, by the file's name, the BBS type.
  void ReadDrop(const std::string& path) {
    const std::size_t slash = path.find_last_of("/\\");
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const std::string type = request_.bbs_type_of_drop_file ? request_.bbs_type_of_drop_file(name) : std::string();
    if (type.empty()) {
      // With a name that the callback does not know, or no callback, the whole path is the folder
      // and bbs_type is left to the other sources.
      command_line_["drop_dir"] = path;
      return;
    }
    // For a known file name F, "/bbs/F" gives "/bbs", "/F" gives "/" and "F" alone gives ".".
    command_line_["drop_dir"] = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    command_line_["bbs_type"] = type;
  }

  void ReadSections(const ParsedFile& parsed) {
    std::map<std::string, int> seen;
    for (const Entry& header : parsed.sections) {
      const SectionName section = SectionOf(header.section);
      if (section.node_word && !section.node) {
        Problem(header.line, "[" + header.section + "]: " + NodeRangeText());
        continue;
      }
      if (!section.main && !section.node) {
        Problem(header.line, "unknown section [" + header.section + "]: the sections are [wallnote] and [node N]");
        continue;
      }
      // The id is built from the parsed number, so [node 2] and [Node 02] count as the same
      // section.
      const std::string id = section.main ? std::string(kMainSection) : "node " + std::to_string(*section.node);
      const auto [first, fresh] = seen.emplace(id, header.line);
      // emplace keeps the first header's line, so a third header is also reported against the
      // first.
      if (!fresh) Problem(header.line, "section [" + id + "] again (first on line " + std::to_string(first->second) + ")");
    }
  }

  void ReadEntries(const ParsedFile& parsed) {
    std::map<std::pair<std::string, std::string>, int> seen;
    for (const Entry& entry : parsed.entries) ReadEntry(entry, seen);
  }

  // One key of the file: known, once in its section, its value good; taken when its section
  // is this node's or the main one.
  void ReadEntry(const Entry& entry, std::map<std::pair<std::string, std::string>, int>& seen) {
    if (entry.section.empty()) {
      Problem(entry.line, "\"" + entry.key + "\" stands before any section: start the file with [wallnote]");
      return;
    }
    const SectionName section = SectionOf(entry.section);
    if (!section.main && !section.node) return;  // its section is the problem
    const SettingKey* key = KeyNamed(entry.key);
    if (key == nullptr) {
      const std::string nearest = NearestKey(entry.key);
      Problem(entry.line, "unknown key \"" + entry.key + "\"" +
                              (nearest.empty() ? std::string(" (see wallnote --help)") : "; did you mean \"" + nearest + "\"?"));
      return;
    }
    const std::string name = Lowered(entry.key);
    const std::string id = section.main ? std::string(kMainSection) : "node " + std::to_string(*section.node);
    // Section and name form the key together: the same setting may stand in [wallnote] and in
    // [node 1], but a second one within either is reported and its value dropped.
    const auto [first, fresh] = seen.emplace(std::make_pair(id, name), entry.line);
    if (!fresh) {
      Problem(entry.line, "\"" + name + "\" again in [" + id + "] (first on line " + std::to_string(first->second) + ")");
      return;
    }
    // a node's own section knows its number; the main section knows the command line's
    const std::optional<int> node = section.node ? section.node : out_.node;
    std::string value = entry.value;
    if (value.find(kNodeMark) != std::string::npos) {
      if (!node) {
        Problem(entry.line, "%N in \"" + name + "\" with no node known: give the node on the command line, " +
                                std::string(kNodeOption) + " N");
        return;
      }
      value = Substituted(value, *node);
    }
    // Checked after %N is replaced, so that the length, range and callback tests see the final
    // value.
    const std::string failure = ValueFailure(*key, name, value);
    if (!failure.empty()) {
      Problem(entry.line, failure);
      return;
    }
    // This comes after the checks, so with --node 2 a bad value in [node 3] is still reported,
    // though a good one is not taken. With no node given, no node section matches.
    if (!section.main && section.node != out_.node) return;
    Choice& choice = section.main ? main_[name] : node_[name];
    choice = {value, request_.path + ":" + std::to_string(entry.line), true};
  }

  // Returns an empty string for a good value, otherwise the message. Numbers may equal either
  // limit, and words and variables pass when the request brings no check.
  std::string ValueFailure(const SettingKey& key, const std::string& name, const std::string& value) const {
    if (HasControlByte(value)) return "\"" + name + "\" holds a control byte";
    switch (key.kind) {
      case KeyKind::kText:
        if (value.size() > kLongestLine) return "\"" + name + "\" is longer than " + std::to_string(kLongestLine) + " bytes";
        return "";
      case KeyKind::kNumber: {
        const std::optional<std::int64_t> number = WholeNumber(value);
        if (!number || *number < key.low || *number > key.high) {
          return "\"" + name + "\" is \"" + value + "\": it takes a whole number from " + std::to_string(key.low) + " to " +
                 std::to_string(key.high);
        }
        return "";
      }
      case KeyKind::kYesNo: {
        const std::string word = Lowered(value);
        if (word == "yes" || word == "no") return "";
        return "\"" + name + "\" is \"" + value + "\": it takes yes or no";
      }
      case KeyKind::kWord:
      case KeyKind::kVariable:
        if (!request_.check) return "";
        return request_.check(name, value);
    }
    return "";
  }

  // Precedence from the top: command line, environment variable, this node's section, main
  // section, default. The first hit wins, and its source text goes with it into the report.
  Choice Chosen(const SettingKey& key, const std::string& name) const {
    if (const auto given = command_line_.find(name); given != command_line_.end()) {
      // command_line_ is filled by ReadDrop alone, so --drop is the right source for bbs_type as
      // well as for drop_dir.
      return {given->second, "command line " + std::string(kDropOption), true};
    }
    if (key.variable) {
      const std::string variable = VariableOfKey(name);
      const auto set = request_.environment.find(variable);
      // An empty variable counts as a choice for other keys, but for drop_dir it is passed over,
      // so that the file's value can still apply.
      if (set != request_.environment.end() && !(name == "drop_dir" && set->second.empty())) {
        return {set->second, variable, true};
      }
    }
    if (const auto node = node_.find(name); node != node_.end()) return node->second;
    if (const auto main = main_.find(name); main != main_.end()) return main->second;
    return {std::string(key.default_value), "default", false};
  }

  // The names in force: every key, and each member of a family that the file or the
  // environment sets.
  std::vector<std::pair<const SettingKey*, std::string>> NamesInForce() const {
    std::vector<std::pair<const SettingKey*, std::string>> names;
    std::set<std::string> members;
    for (const auto* chosen : {&main_, &node_}) {
      for (const auto& [name, choice] : *chosen) {
        // KeyNamed cannot return null here, because ReadEntry stores a name only after finding its
        // key.
        if (KeyNamed(name)->family) members.insert(name);
      }
    }
    for (const auto& [variable, value] : request_.environment) {
      if (variable.compare(0, 9, "WALLNOTE_") != 0) continue;
      const SettingKey* key = KeyNamed(variable.substr(9));
      // Lowered like the names from the file, so a member set in both places is one entry of the
      // set.
      if (key != nullptr && key->family) members.insert(Lowered(variable.substr(9)));
    }
    for (const SettingKey& key : SettingKeys()) {
      if (!key.family) {
        names.emplace_back(&key, std::string(key.name));
        continue;
      }
      for (const std::string& member : members) {
        // Compares addresses, which works as long as KeyNamed returns pointers into the same table
        // that SettingKeys gives.
        if (KeyNamed(member) == &key) names.emplace_back(&key, member);
      }
    }
    return names;
  }

  void Compose() {
    std::vector<std::string> lines(kConfigurationLines);
    out_.environment = request_.environment;
    for (const auto& [key, name] : NamesInForce()) {
      const Choice choice = Chosen(*key, name);
      if (key->line != 0) {
        // The file's "yes" or "YES" becomes "Y"; any other text gives "N".
        lines[static_cast<std::size_t>(key->line - 1)] =
            key->kind == KeyKind::kYesNo ? (Lowered(choice.value) == "yes" ? "Y" : "N") : choice.value;
      }
      const std::string variable = VariableOfKey(name);
      // a key of a line goes to its line; its variable, which the door lets win over the
      // line, is set only for the command line's value, which must win over the variable
      const bool from_command_line = command_line_.count(name) != 0;
      if (key->variable && choice.set && (key->line == 0 || from_command_line)) out_.environment[variable] = choice.value;
      // The copied environment may hold an empty variable for the drop folder, or the step above
      // may have just set one; neither is passed on.
      if (name == "drop_dir" && choice.value.empty()) out_.environment.erase(variable);
      // A key left at an empty default is listed with the words describing that default, as there
      // is no value to print.
      if (!choice.set && key->default_value.empty()) {
        out_.sources.push_back(name + " (not set: " + std::string(key->default_words) + ")");
      } else {
        out_.sources.push_back(name + " = " + choice.value + "  (" + choice.source + ")");
      }
    }
    // The last line gets its line end too, so the text holds fifteen of them.
    for (const std::string& line : lines) out_.configuration += line + "\r\n";
  }

  const ResolveRequest& request_;
  Resolved out_;
  std::map<std::string, std::string> command_line_;
  std::map<std::string, Choice> main_;
  std::map<std::string, Choice> node_;
};

}  // namespace

// Each call has its own Resolver, so nothing carries over from one request to the next.
Resolved ResolveSettings(const ResolveRequest& request) { return Resolver(request).Run(); }

}  // namespace host::settings
