#include "game/Share.h"

void Share::ShareActivity(const std::string&, const std::string&, const std::string&) {}
