// Placeholder until this piece is written; every function stops the run.
#include <stdexcept>
#include "wall/post_file.h"
namespace wall {
void ShowWall(Wall&) { throw std::logic_error("not built yet"); }
void ShowPostHeader(Wall&, std::string_view) { throw std::logic_error("not built yet"); }
void AppendPost(Wall&, std::string_view, std::string_view, std::string_view, std::string_view) { throw std::logic_error("not built yet"); }
void TrimOldestPost(Wall&) { throw std::logic_error("not built yet"); }
}
