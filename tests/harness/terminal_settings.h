// The settings under which the door asks the caller's terminal nothing at start-up: it wraps
// at once (bbs) and takes code page 437. The whole-run fixtures start with them, since their
// scripted caller line answers no question and most tests look at the door's own stream; a
// test of the defaults, which ask, takes them out.
#pragma once

#include <map>
#include <string>

namespace testing_support {

inline std::map<std::string, std::string> NoTerminalQuestions() {
  return {{"WALLNOTE_WRAP", "bbs"}, {"WALLNOTE_CHARSET", "cp437"}};
}

}  // namespace testing_support
