// Placeholder.
#include "core/runtime.h"

int runtime_main(int, char**, const game_descriptor&, const entry_record*, uint64_t) { return 0; }
