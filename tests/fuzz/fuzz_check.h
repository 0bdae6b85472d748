// fuzz_check.h - the one check of the fuzz targets: a broken invariant
// prints where and aborts, so libFuzzer keeps the input that broke it.
#ifndef TALMO_TESTS_FUZZ_FUZZ_CHECK_H
#define TALMO_TESTS_FUZZ_FUZZ_CHECK_H

#include <stdio.h>
#include <stdlib.h>

#define CHECK(condition)                                                  \
  do {                                                                    \
    if (!(condition)) {                                                   \
      fprintf(stderr, "%s:%d: invariant broken: %s\n", __FILE__, __LINE__, \
              #condition);                                                \
      abort();                                                            \
    }                                                                     \
  } while (0)

#endif  // TALMO_TESTS_FUZZ_FUZZ_CHECK_H
