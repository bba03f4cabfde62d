// Whether a post file's records fit the mode they are read in. The file carries no mark of
// the mode it was written in, and a wall read with the wrong record length shows every line
// shifted: an InterBBS wall read three lines at a time shows its origin lines as authors, a
// normal wall read four at a time shows authors as origins. The origin lines give it away.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "posts/post_record.h"

namespace wall {

// True for a line that the door or a peer writes as an origin: "*Origin: ..." or FidoNet's
// " * Origin: ...".
bool LooksLikeOrigin(std::string_view line);

// Takes the records one by one, as they are read in one mode.
class ModeFitCheck {
 public:
  explicit ModeFitCheck(bool inter_bbs_mode) : inter_bbs_mode_(inter_bbs_mode) {}

  // An author that is an origin line is the line of a record before; in InterBBS mode the
  // fourth line is an origin or empty (a peer may send none).
  void Take(std::size_t number, const PostRecord& record);
  bool Fits() const { return first_misfit_ == 0; }
  // The number of the first record that does not fit (0 when all do).
  std::size_t FirstMisfit() const { return first_misfit_; }

 private:
  bool inter_bbs_mode_;
  std::size_t first_misfit_ = 0;
};

// The plain reason a wall is refused, naming the first record that does not fit and the word
// that reads it in its other mode.
std::string MisfitReason(bool inter_bbs_mode, std::size_t number);
// The same for the import command, which takes posts into an InterBBS wall only.
std::string ImportMisfitReason(std::size_t number);

}  // namespace wall
