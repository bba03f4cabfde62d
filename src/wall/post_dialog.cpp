// Placeholder until this piece is written; every function stops the run.
#include <stdexcept>
#include "wall/post_dialog.h"
namespace wall {
void AskToPost(Wall&) { throw std::logic_error("not built yet"); }
void PostEntryDialog(Wall&) { throw std::logic_error("not built yet"); }
void AskHandle(Wall&) { throw std::logic_error("not built yet"); }
void SavePost(Wall&) { throw std::logic_error("not built yet"); }
}
