// SPDX-License-Identifier: MIT
// velkor_strlset against the floor (a scan that only tests each byte and
// stores the terminator), the plain byte loop and strnlen + memset.
//
// Each benchmark is one case; every round of it times a batch of calls of
// each fill timed in turn, the order rotating, and the fastest batch of
// each counts. --contender=NAME (velkor, plain, strnlen_memset) times the
// floor and that fill alone: the exits one fill trains the CPU on then
// never run beside another's. Without it every fill is timed.
// The counters give each fill's time per call (_ns), its bytes stored per
// nanosecond (_Bpns, terminator included) and its speed as a fraction of
// the floor's in the same run (no suffix), so the figures hold on any
// machine.
//   length/N/{uncut,cut}: N characters at each start offset 0..15 past a
//     64-byte boundary, 64 strings of each; uncut has room to spare, cut has size N/2 + 1.
//     Fractions are the mean over the offsets, _worst the lowest.
//   random/{0..15,0..63,0..255,paths}: 4,096 strings of random lengths
//     packed at random offsets, one call each, the exit mispredicting as in
//     real use; the uncut calls pass the pool's buffer size (16, 64, 256 or
//     4,096), one call in four is cut at half. paths are the lengths of the
//     path names under /usr/include, read when the benchmark starts.
//     Every batch (each contender, each round) gets a sequence of its own,
//     drawn and laid out before the clock starts: a sequence timed again
//     is learnt by the branch predictor (0..15 ran in half the time on its
//     second pass), and one far longer than any predictor's history would
//     no longer fit in the caches. These run last: after them the
//     fixed-length cases ran slower in the same process.
//   long/N and misaligned/N: long strings with room to spare, at a 64-byte
//     boundary and 3 bytes past one.
// --rounds=N (default 30) sets the rounds of every benchmark; --form=NAME
// times that form of the table in velkor_strlset's place.
#include <velkor.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "contract.h"
#include "peers.h"

namespace {

using Fill = std::size_t (*)(char *, int, std::size_t);

struct Contender {
    const char *name;
    Fill fill;
};

// The first is velkor_strlset, or the form --form names.
Contender kContenders[] = {
    {"velkor", velkor_strlset},
    {"floor", floor_scan},
    {"plain", plain_strlset},
    {"strnlen_memset", strnlen_memset},
};
constexpr std::size_t kCount = std::size(kContenders);
constexpr std::size_t kFloor = 1;

// The fills this process times, by index into kContenders.
std::vector<std::size_t> g_timed = {0, 1, 2, 3};

int g_rounds = 30;

// One call: the string, its size, and the byte a cut puts a NUL on.
struct Call {
    char *str;
    std::size_t size;
    std::size_t cut; // SIZE_MAX when the call is not cut
};

// Calls fill on every call of the batch, restoring what a cut overwrote,
// and returns the nanoseconds it took.
double time_batch(Fill fill, const std::vector<Call> &calls, std::size_t repeat, std::size_t &stored)
{
    const auto start = std::chrono::steady_clock::now();
    for (std::size_t r = 0; r < repeat; ++r) {
        for (const Call &c : calls) {
            stored += fill(c.str, 'x', c.size);
            if (c.cut != SIZE_MAX)
                c.str[c.cut] = 'a';
        }
        benchmark::ClobberMemory();
    }
    const auto end = std::chrono::steady_clock::now();
    return std::chrono::duration<double, std::nano>(end - start).count();
}

// The time the clock itself takes around an empty batch.
double clock_overhead()
{
    static const double overhead = [] {
        double best = 1e9;
        std::size_t stored = 0;
        for (int i = 0; i < 1000; ++i)
            best = std::min(best, time_batch(velkor_strlset, {}, 0, stored));
        return best;
    }();
    return overhead;
}

// The fastest time per call of each fill timed over batches of calls, one
// batch per fill per round, the order rotating.
struct Timing {
    double ns[kCount];
    double bytes_per_call[kCount];
};

// next_calls() gives the calls of each batch: the same ones, or a fresh
// draw made before the clock starts.
template <class NextCalls>
Timing time_contenders(NextCalls next_calls, std::size_t repeat, int rounds)
{
    Timing t;
    std::fill(std::begin(t.ns), std::end(t.ns), 1e300);
    for (int round = 0; round < rounds; ++round) {
        for (std::size_t k = 0; k < g_timed.size(); ++k) {
            const std::size_t c = g_timed[(k + static_cast<std::size_t>(round)) % g_timed.size()];
            const std::vector<Call> &calls = next_calls();
            const double per_batch = static_cast<double>(calls.size() * repeat);
            std::size_t stored = 0;
            const double ns = time_batch(kContenders[c].fill, calls, repeat, stored) - clock_overhead();
            t.ns[c] = std::min(t.ns[c], ns / per_batch);
            t.bytes_per_call[c] = static_cast<double>(stored) / per_batch;
        }
    }
    return t;
}

Timing time_contenders(const std::vector<Call> &calls, std::size_t repeat, int rounds)
{
    return time_contenders([&]() -> const std::vector<Call> & { return calls; }, repeat, rounds);
}

void report(benchmark::State &state, const double fraction[kCount], const double worst[kCount],
            const Timing &t)
{
    for (std::size_t c : g_timed) {
        const std::string name = kContenders[c].name;
        state.counters[name] = fraction[c];
        if (worst)
            state.counters[name + "_worst"] = worst[c];
        state.counters[name + "_ns"] = t.ns[c];
        state.counters[name + "_Bpns"] = t.bytes_per_call[c] / t.ns[c];
    }
}

constexpr std::size_t kCopies = 64;

// kCopies strings of `length` characters 'a' at each start offset 0..15
// past a 64-byte boundary, a few cache lines apart: one call after another
// then does not read what the call before it has just stored, as it would
// on one string, and all of them stay in the first-level cache.
std::vector<char> strings_at_offsets(std::size_t length, std::vector<std::vector<char *>> &starts)
{
    const std::size_t stride = (length + 1 + 15 + 63) / 64 * 64 + 64;
    std::vector<char> storage(16 * kCopies * stride + 64);
    const auto base = reinterpret_cast<std::uintptr_t>(storage.data());
    char *p = storage.data() + (64 - base % 64) % 64;
    starts.assign(16, {});
    for (std::size_t offset = 0; offset < 16; ++offset) {
        for (std::size_t copy = 0; copy < kCopies; ++copy, p += stride) {
            char *s = p + offset;
            std::memset(s, 'a', length);
            s[length] = '\0';
            starts[offset].push_back(s);
        }
    }
    return storage;
}

void bench_length(benchmark::State &state, std::size_t length, bool cut)
{
    std::vector<std::vector<char *>> starts;
    std::vector<char> storage = strings_at_offsets(length, starts);
    const std::size_t size = cut ? length / 2 + 1 : SIZE_MAX;
    double mean[kCount] = {}, worst[kCount], ns[kCount] = {}, bytes[kCount] = {};
    std::fill(std::begin(worst), std::end(worst), 1e300);
    for (auto _ : state) {
        for (const std::vector<char *> &copies : starts) {
            std::vector<Call> calls;
            for (char *s : copies)
                calls.push_back({s, size, cut && length > 0 ? size - 1 : SIZE_MAX});
            const Timing t = time_contenders(calls, 4, g_rounds);
            for (std::size_t c : g_timed) {
                const double fraction = t.ns[kFloor] / t.ns[c];
                mean[c] += fraction / 16;
                worst[c] = std::min(worst[c], fraction);
                ns[c] += t.ns[c] / 16;
                bytes[c] = t.bytes_per_call[c];
            }
        }
    }
    Timing mean_timing{};
    for (std::size_t c : g_timed) {
        mean[c] /= static_cast<double>(state.iterations());
        ns[c] /= static_cast<double>(state.iterations());
        mean_timing.ns[c] = ns[c];
        mean_timing.bytes_per_call[c] = bytes[c];
    }
    report(state, mean, worst, mean_timing);
}

// Lengths of the path names under /usr/include, as a pool of real
// string lengths; empty when the directory is missing. Its argument is
// unused, there to share range's signature.
std::vector<std::size_t> path_lengths(std::size_t)
{
    std::vector<std::size_t> lengths;
    std::error_code error;
    for (std::filesystem::recursive_directory_iterator it("/usr/include", error), end;
         !error && it != end; it.increment(error))
        lengths.push_back(it->path().native().size());
    return lengths;
}

// A pool of random lengths: kPoolCalls strings, each at a random offset
// 0..15 past the last one's end, one call in four cut at half.
constexpr std::size_t kPoolCalls = 4096;

class RandomPool {
public:
    RandomPool(const std::vector<std::size_t> &lengths, std::size_t buffer)
        : lengths_(lengths), buffer_(buffer),
          storage_(kPoolCalls * (*std::max_element(lengths.begin(), lengths.end()) + 1 + 15))
    {
    }

    // A fresh sequence, laid out over the last one.
    const std::vector<Call> &draw()
    {
        calls_.clear();
        char *p = storage_.data();
        for (std::size_t i = 0; i < kPoolCalls; ++i) {
            const std::size_t n = lengths_[random_() % lengths_.size()];
            p += random_() % 16;
            std::memset(p, 'a', n);
            p[n] = '\0';
            const bool cut = random_() % 4 == 0 && n > 0;
            const std::size_t size = cut ? n / 2 + 1 : buffer_;
            calls_.push_back({p, size, cut ? size - 1 : SIZE_MAX});
            p += n + 1;
        }
        return calls_;
    }

private:
    const std::vector<std::size_t> &lengths_;
    std::size_t buffer_;
    std::vector<char> storage_;
    std::vector<Call> calls_;
    std::mt19937 random_{14};
};

// lengths_of(last) runs only when the pool does: walking /usr/include for
// the paths took about half of a process's start, and most time no pool.
void bench_random(benchmark::State &state, std::vector<std::size_t> (*lengths_of)(std::size_t), std::size_t last,
                  std::size_t buffer)
{
    const std::vector<std::size_t> lengths = lengths_of(last);
    if (lengths.empty()) {
        state.SkipWithError("no string lengths to draw from");
        return;
    }
    RandomPool pool(lengths, buffer);
    Timing t{};
    for (auto _ : state)
        t = time_contenders([&]() -> const std::vector<Call> & { return pool.draw(); }, 1, g_rounds * 4);
    double fraction[kCount] = {};
    for (std::size_t c : g_timed)
        fraction[c] = t.ns[kFloor] / t.ns[c];
    report(state, fraction, nullptr, t);
}

void bench_long(benchmark::State &state, std::size_t length, std::size_t offset)
{
    std::vector<char> storage(length + 1 + 128);
    const auto base = reinterpret_cast<std::uintptr_t>(storage.data());
    char *s = storage.data() + (64 - base % 64) % 64 + offset;
    std::memset(s, 'a', length);
    s[length] = '\0';
    const std::vector<Call> calls(1, Call{s, SIZE_MAX, SIZE_MAX});
    const std::size_t repeat = std::max<std::size_t>(1, 65536 / length);
    Timing t{};
    for (auto _ : state)
        t = time_contenders(calls, repeat, g_rounds);
    double fraction[kCount] = {};
    for (std::size_t c : g_timed)
        fraction[c] = t.ns[kFloor] / t.ns[c];
    report(state, fraction, nullptr, t);
}

std::vector<std::size_t> range(std::size_t last)
{
    std::vector<std::size_t> lengths(last + 1);
    for (std::size_t n = 0; n <= last; ++n)
        lengths[n] = n;
    return lengths;
}

void register_all()
{
    for (std::size_t n = 0; n <= 256; ++n) {
        for (bool cut : {false, true})
            benchmark::RegisterBenchmark(
                ("length/" + std::to_string(n) + (cut ? "/cut" : "/uncut")).c_str(), bench_length, n, cut)
                ->Iterations(1);
    }
    for (std::size_t n : {std::size_t{1} << 10, std::size_t{4} << 10, std::size_t{64} << 10,
                          std::size_t{1} << 20})
        benchmark::RegisterBenchmark(("long/" + std::to_string(n)).c_str(), bench_long, n, 0)->Iterations(1);
    benchmark::RegisterBenchmark("misaligned/4096", bench_long, 4096, 3)->Iterations(1);
    // Last, so that no fixed-length case runs after them.
    const struct {
        const char *name;
        std::vector<std::size_t> (*lengths)(std::size_t);
        std::size_t last;
        std::size_t buffer;
    } pools[] = {{"0..15", range, 15, 16}, {"0..63", range, 63, 64}, {"0..255", range, 255, 256},
                 {"paths", path_lengths, 0, 4096}};
    for (const auto &pool : pools)
        benchmark::RegisterBenchmark((std::string("random/") + pool.name).c_str(), bench_random,
                                     pool.lengths, pool.last, pool.buffer)
            ->Iterations(1);
}

} // namespace

int main(int argc, char **argv)
{
    for (int i = 1; i < argc; ++i) {
        const bool rounds = std::strncmp(argv[i], "--rounds=", 9) == 0;
        const bool form = std::strncmp(argv[i], "--form=", 7) == 0;
        const bool contender = std::strncmp(argv[i], "--contender=", 12) == 0;
        if (rounds)
            g_rounds = std::max(1, std::atoi(argv[i] + 9));
        if (contender) {
            const char *name = argv[i] + 12;
            const auto *found = std::find_if(std::begin(kContenders), std::end(kContenders),
                                             [&](const Contender &c) { return std::strcmp(c.name, name) == 0; });
            if (found == std::end(kContenders) || found == &kContenders[kFloor]) {
                std::fprintf(stderr, "%s: no contender %s (velkor, plain, strnlen_memset)\n", argv[0], name);
                return 2;
            }
            g_timed = {kFloor, static_cast<std::size_t>(found - kContenders)};
        }
        const char *not_here = nullptr;
        if (form && (!velkor_pick(argv[i] + 7, velkor_strlset, &kContenders[0].fill, &not_here) ||
                     kContenders[0].fill == nullptr)) {
            std::fprintf(stderr, "%s: no form %s runs here%s%s\n", argv[0], argv[i] + 7,
                         not_here ? ": " : "", not_here ? not_here : "");
            return 2;
        }
        if (rounds || form || contender) {
            std::copy(argv + i + 1, argv + argc, argv + i);
            --argc;
            --i;
        }
    }
    register_all();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
