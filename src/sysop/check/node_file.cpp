/*
 * Loads the node list in a run of its own and reports what that run left behind. The outcome falls
 * into three cases, taken in order: the run ended early and the file is missing, it ended early
 * with the file there, or it finished and the addresses are shown.
 */
#include "sysop/check/node_file.h"

#include <cstdint>
#include <string>

#include "ibbs/distribution.h"
#include "ibbs/node_list.h"
#include "sysop/check/reader_run.h"

namespace wall::check {

void CheckNodeList(Report& report, host::Host& host, const pc::PcSettings& settings,
                   const std::optional<WallConfig>& wall_config, pc::Dos& dos) {
  report.Line("");
  report.Line("NODE.DAT");
  // The run counts as finished only when both calls return; without wall settings the outbound
  // folder is not looked at.
  const ReaderRun run = RunReader(host, settings, [&wall_config](Wall& wall) {
    ibbs::LoadNodeList(wall.door, wall.node_list);
    if (wall_config.has_value()) ibbs::CheckOutboundDir(wall.door, wall_config->OutboundDir.view(), wall.node_list);
  });
  // Refers into the run's records, so it is good only as long as run lives.
  const ibbs::NodeList& list = run.records->wall.node_list;
  pc::PathState file;
  dos.Examine(ibbs::kNodeListFileName, file);
  if (!run.finished && file.kind == pc::PathKind::kMissing) {
    report.Line("  (not found)");
    report.Problem(MessageText(run.notice) + ": write it in " + dos.HostWorkingDirectory() +
                   ": this system's zone:net/node address on line 1, one line for each other system");
    return;
  }
  if (!run.finished) {
    report.Line("  (not taken)");
    report.Problem(run.error_line.empty() ? MessageText(run.notice) + ": each line holds one zone:net/node address "
                                                                    "(9:870/12), for at most 49 other systems"
                                          : ErrorText(run.error_line));
    return;
  }
  report.Line("  own address  " + report.Quoted(list.OwnAddress()));
  // Entry 0 is not among the other systems: a Count of 3 shows systems 1 and 2, and a Count of 1
  // shows none and brings the closing line.
  for (std::int16_t k = 1; k < list.Count; ++k) {
    report.Line("  system " + std::to_string(k) + "     " + report.Quoted(list.Lines[static_cast<std::size_t>(k)].view()));
  }
  if (list.Count < 2) report.Line("  (no other system: posts stay here)");
}

}  // namespace wall::check
