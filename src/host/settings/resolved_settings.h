// A settings file resolved into what the door takes: the fifteen lines of its configuration,
// the WALLNOTE_ settings of its environment and the words of its command line, each value
// with where it came from. A value on the command line wins over the environment, the
// environment over the file ([node N] over [wallnote]), the file over the defaults. Pure.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace host::settings {

inline constexpr int kLowestNode = 1;
inline constexpr int kHighestNode = 99999;
inline constexpr std::string_view kNodeOption = "--node";
inline constexpr std::string_view kDropOption = "--drop";
inline constexpr std::string_view kMainSection = "wallnote";

// The failure text for a key's value, "" when it is good. For a WALLNOTE_ setting it is the
// setting's own check; the file's resolver adds where the value stands.
using ValueCheck = std::function<std::string(std::string_view key, std::string_view value)>;

struct ResolveRequest {
  std::string path;                    // the settings file as the command line names it
  std::string_view text;               // its bytes
  std::vector<std::string> arguments;  // the command line's words, the settings file first
  std::map<std::string, std::string> environment;
  ValueCheck check;
  // The drop file names the door knows (DOOR.SYS ...) and the type that reads each: --drop
  // with a file's path takes the type from its name.
  std::function<std::string(std::string_view drop_file_name)> bbs_type_of_drop_file;
};

struct Resolved {
  // Each a full message naming the file and line; nothing may start while there is one.
  std::vector<std::string> problems;
  std::string configuration;                       // the fifteen lines, CR LF ends
  std::map<std::string, std::string> environment;  // the environment with the file's settings
  std::vector<std::string> arguments;              // the words, --node and --drop taken out
  std::vector<std::string> sources;                // "key = value  (where)" for each setting
  std::optional<int> node;
};

Resolved ResolveSettings(const ResolveRequest& request);

}  // namespace host::settings
