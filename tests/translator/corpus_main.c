/* The 68000 side of the C corpus: results in the first words of work RAM. The arithmetic helpers gcc
   calls come from tools/m68k_runtime. */
#include <stdint.h>

#pragma GCC optimize("no-function-cse", "no-jump-tables")

void corpus_run(volatile uint32_t* out);

void corpus_main(void) { corpus_run((volatile uint32_t*)0x100000); }
