// WALLNOTE_DROP_DIR: the drop file's folder named apart from the configuration, so that every
// node of a BBS runs from one configuration file, each with its own folder.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "door/startup.h"
#include "harness/door_test.h"
#include "harness/temp_folder.h"

namespace {

using testing_support::DosLines;

// A DOOR.SYS for a local caller of this name.
std::string DoorSys(const std::string& name) {
  std::vector<std::string> lines(20);
  lines[0] = "COM0:";
  lines[1] = "0";
  lines[3] = "1";
  lines[9] = name;
  lines[14] = "110";
  lines[18] = "45";
  lines[19] = "GR";
  return DosLines(lines);
}

class DropDirSetting : public testing_support::DoorTest {};

TEST_F(DropDirSetting, StandsForLineTwoWhenSet) {
  struct Case {
    const char* name;
    bool set;
    std::string value;
    std::string caller;      // read from the drop file, or empty
    std::string drop_dir;    // DropFileDir as the reader used it
  };
  const std::string absolute = (folder.path() / "NODE3").string();
  const Case cases[] = {
      {"unset: line 2", false, "", "Line Two", "LINE2\\"},
      {"empty: line 2", true, "", "Line Two", "LINE2\\"},
      {"a relative folder", true, "NODE2", "Node Two", "NODE2\\"},
      {"a Linux path with its slash", true, absolute + "/", "Node Three", absolute + "/\\"},
      {"a DOS path with its backslash", true, "NODE2\\", "Node Two", "NODE2\\"},
  };
  folder.Write("door.cfg", DosLines({"GAP", "LINE2", "Test BBS", "", "0"}));
  folder.Write("LINE2/DOOR.SYS", DoorSys("Line Two"));
  folder.Write("NODE2/DOOR.SYS", DoorSys("Node Two"));
  folder.Write("NODE3/DOOR.SYS", DoorSys("Node Three"));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    settings.environment.erase(door::kDropDirSetting);
    if (c.set) settings.environment[door::kDropDirSetting] = c.value;
    Start({"door.cfg"});
    EXPECT_FALSE(Halts([&] { door::ReadDoorConfig(*door); }));
    EXPECT_EQ(door->session.UserName.str(), c.caller);
    EXPECT_EQ(door->config.DropFileDir.str(), c.drop_dir);
  }
}

TEST_F(DropDirSetting, AMissingFolderIsTheDropFileMessage) {
  folder.Write("door.cfg", DosLines({"GAP", "LINE2", "Test BBS", "", "0"}));
  settings.environment[door::kDropDirSetting] = "NODE9";
  Start({"door.cfg"});
  EXPECT_TRUE(Halts([&] { door::ReadDoorConfig(*door); }));
  EXPECT_NE(ScreenText().find("NODE9\\DOOR.SYS not found!"), std::string::npos) << ScreenText();
}

}  // namespace
