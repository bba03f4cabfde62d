// Placeholder until this piece is written; every function stops the run.
#include <stdexcept>
#include "door/drop_files.h"
namespace door {
bool FileExists(Door&, std::string_view) { throw std::logic_error("not built yet"); }
ShortString UpperCaseCopy(std::string_view) { throw std::logic_error("not built yet"); }
void TrimBlanks(ShortString&) { throw std::logic_error("not built yet"); }
void ReadDoorSys(Door&) { throw std::logic_error("not built yet"); }
void ReadDorinfo(Door&) { throw std::logic_error("not built yet"); }
void ReadCallinfo(Door&) { throw std::logic_error("not built yet"); }
void ReadSfdoors(Door&) { throw std::logic_error("not built yet"); }
void ReadPcboard(Door&) { throw std::logic_error("not built yet"); }
void ReadChainTxt(Door&) { throw std::logic_error("not built yet"); }
void ReadTribbs(Door&) { throw std::logic_error("not built yet"); }
}
