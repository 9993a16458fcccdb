// The single-instruction routines made from the sampled vectors (generated at build time).
#pragma once
#include <cstddef>
#include <cstdint>
#include "recompiled/routine.h"

struct vector_routine {
    const char* file;
    size_t index;  // within the file
    routine_fn routine;
};

extern const vector_routine vector_routines[];
extern const size_t vector_routine_count;
