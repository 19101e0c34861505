// SPDX-License-Identifier: MIT
// velkor_strlset against the plain byte loop and strnlen + memset.
// Every benchmark's bytes/s counts the bytes stored, terminator included.
#include <velkor.h>

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "peers.h"

namespace {

using Fill = std::size_t (*)(char *, int, std::size_t) noexcept;

struct Contender {
    const char *name;
    Fill fill;
};

const Contender kContenders[] = {
    {"velkor_strlset", velkor_strlset},
    {"plain_loop", plain_strlset},
    {"strnlen_memset", strnlen_memset},
};

// Runs fill on a string of `length` characters at `offset` bytes past a
// 64-byte boundary. A cut string gets its character back after each call.
void run(benchmark::State &state, Fill fill, std::size_t length, std::size_t size,
         std::size_t offset)
{
    std::vector<char> storage(length + 1 + 128);
    const auto base = reinterpret_cast<std::uintptr_t>(storage.data());
    char *str = storage.data() + ((64 - base % 64) % 64) + offset;
    std::fill(str, str + length, 'a');
    str[length] = '\0';

    const bool cut = size != SIZE_MAX && size > 0 && size - 1 < length;
    std::size_t stored = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(str);
        stored += fill(str, 'x', size);
        benchmark::ClobberMemory();
        if (cut)
            str[size - 1] = 'a';
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(stored));
}

void register_all()
{
    const std::size_t lengths[] = {0, 1, 3, 7, 15, 31, 64, 255, 1 << 10, 4 << 10, 64 << 10, 1 << 20};
    for (const Contender &c : kContenders) {
        for (std::size_t n : lengths) {
            benchmark::RegisterBenchmark((std::string(c.name) + "/exact/" + std::to_string(n)).c_str(),
                                         run, c.fill, n, n + 1, 0);
            benchmark::RegisterBenchmark((std::string(c.name) + "/unbounded/" + std::to_string(n)).c_str(),
                                         run, c.fill, n, SIZE_MAX, 0);
        }
        benchmark::RegisterBenchmark((std::string(c.name) + "/bounded16/15").c_str(), run, c.fill,
                                     15, 16, 0);
        benchmark::RegisterBenchmark((std::string(c.name) + "/cut16/1048576").c_str(), run, c.fill,
                                     std::size_t{1} << 20, 16, 0);
        benchmark::RegisterBenchmark((std::string(c.name) + "/misaligned/4096").c_str(), run, c.fill,
                                     4096, SIZE_MAX, 3);
    }
}

} // namespace

int main(int argc, char **argv)
{
    register_all();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
