// SPDX-License-Identifier: MIT
// Compiled as this build compiles, never linked: every sanitizer and
// profiler leaves in the object a reference to its runtime or its counters.
__attribute__((nonnull)) int velkor_probe_callee(const int *p);

int velkor_probe(const int *p, int a, int b)
{
    // A call with a pointer that may be null, a load, a shift and overflowing arithmetic.
    return velkor_probe_callee(p) + p[a] + (a << b) + a * b;
}
