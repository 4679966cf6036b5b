#pragma once
// A coverage build (DCTERM_COVERAGE) counts what runs, and the counts are
// written at exit; a process that ends with _exit writes them here first.
#ifdef DCTERM_COVERAGE
extern "C" void __gcov_dump(void);
inline void write_coverage_counts() { __gcov_dump(); }
#else
inline void write_coverage_counts() {}
#endif
