/*
 * Supplies the constant ROM layout from which the fixture loads and maps its P-ROM.
 */
#include "tests/translator/corpus_descriptor.h"

const game_descriptor corpus_descriptor = {
    "corpus", "translator test corpus", 0x100000, {{"corpus-p1.p1", 0, 0, 0x100000, 1}}, 0, {}, "", "", {}, 0,
};
