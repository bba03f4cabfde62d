/*
 * Shows what the sysop's own screen settings come to in a session: the title, the line for callers
 * below the posting level and the ending after a save. CheckSysopScreens looks up each setting;
 * the title's path goes on to CheckTitle, which reads the file and draws its remarks from the
 * findings, while the other two are shown as their parsers understand them. Only the title can
 * bring problems.
 */
#include "sysop/check/sysop_screens.h"

#include <algorithm>
#include <string>
#include <string_view>

#include "wall/screen_settings.h"
#include "wall/title_file.h"

namespace wall::check {

namespace {

constexpr std::size_t kLabelWidth = 18;

std::string Label(std::string label) {
  // Pads without cutting. An empty label gives twenty blanks in all, which sets a second line
  // under the text of the first.
  label.resize(std::max(label.size(), kLabelWidth), ' ');
  return "  " + label;
}

// The title file: shown, cut or not shown, as a session would find it.
void CheckTitle(Report& report, pc::Dos& dos, std::string_view path) {
  if (path.empty()) {
    report.Line(Label("title") + "(none: the built-in title; " + kTitleSetting + " names a file)");
    return;
  }
  const TitleFile title = ReadTitleFile(dos, path);
  // Stops after "which " so that each problem below can finish the sentence.
  const std::string names = std::string(kTitleSetting) + " names " + title.host_path + ", which ";
  // Has to return before title.art is used below, as the drawing is asked for its findings only
  // when the read did not fail.
  if (!title.failure.empty()) {
    report.Line(Label("title") + title.host_path + "  " + title.failure + ": the built-in title is shown");
    report.Problem(names + "is " + title.failure + ": the built-in title is shown in its place");
    return;
  }
  const door::ArtFindings& found = title.art->Findings();
  report.Line(Label("title") + title.host_path + "  shown, " + std::to_string(title.art->DrawnRows()) + " of " +
              std::to_string(kTitleRows) + " rows" +
              (title.sauce_found ? " (its SAUCE record not shown)" : ""));
  if (found.passed_over > 0) {
    report.Line(Label("") + std::to_string(found.passed_over) +
                " sequences or control bytes passed over: no scroll, mode or query of the file reaches "
                "a screen");
  }
  // This test and the two after it are independent, so one file can bring three problems. A
  // drawing that is exactly as wide or as high as the title brings none.
  if (title.read_in_part) {
    report.Problem(names + "is " + std::to_string(title.file_bytes) + " bytes long: only its first " +
                   std::to_string(kMostTitleFileBytes) + " are read");
  }
  if (found.widest_column > door::kArtColumns) {
    report.Problem(names + "draws " + std::to_string(found.widest_column) + " columns wide: the title shows its first " +
                   std::to_string(door::kArtColumns));
  }
  if (found.lowest_row > kTitleRows) {
    report.Problem(names + "draws " + std::to_string(found.lowest_row) + " rows: the title shows its first " +
                   std::to_string(kTitleRows));
  }
}

}  // namespace

void CheckSysopScreens(Report& report, pc::Dos& dos, const pc::PcSettings& settings) {
  report.Line("");
  report.Line("The sysop's screens");
  CheckTitle(report, dos, SettingValue(settings, kTitleSetting));
  const std::string_view low_level = SettingValue(settings, kLowLevelTextSetting);
  const std::string text = LowLevelText(low_level);
  // A shorter text than the one set means that bytes were dropped. If nothing is left of it, the
  // line says "(none" just as for an unset one.
  report.Line(Label("low-level line") +
              (text.empty() ? std::string("(none: a caller below the posting level sees no word why)")
                            : report.Quoted(text) + (text.size() != low_level.size() ? " (control bytes dropped)" : "")));
  // A setting that gives no value counts as false: the door ends at once.
  const bool after_save = ParseShowAfterSave(SettingValue(settings, kShowAfterSaveSetting)).value_or(false);
  report.Line(Label("after a save") +
              (after_save ? "the wall again from the new post, then the door ends" : "the door ends at once"));
}

}  // namespace wall::check
