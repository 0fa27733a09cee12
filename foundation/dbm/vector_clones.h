// Kernels whose inner loops vectorise twice as wide with AVX2 are compiled for it and for the baseline;
// the processor's features choose one when the program is loaded.
#ifndef KALVEX_FOUNDATION_DBM_VECTOR_CLONES_H
#define KALVEX_FOUNDATION_DBM_VECTOR_CLONES_H

#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
#define KALVEX_VECTOR_CLONES __attribute__((target_clones("avx2", "default")))
#else
#define KALVEX_VECTOR_CLONES
#endif

#endif
