// Period and phase of a tune's player calls; the method is in frame_clock.h.
#include "lib/import/frame_clock.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

constexpr int64_t BIN = 128;               // histogram bin, CPU cycles
constexpr int64_t TIMESTAMP_SLACK = 1000;  // slice ends are known to a millisecond
constexpr int64_t SEARCH_MIN = 6000;       // shortest period searched, cycles
constexpr int64_t SEARCH_MAX = 40000;      // longest
constexpr double SEARCH_SECONDS = 4;       // changes used by the coarse search
constexpr double MIN_SCORE = 0.25;         // below it no period is trusted

// End cycles of the slices in which some register changed.
std::vector<int64_t> change_ends(const SidEmulation& run)
{
    std::vector<int64_t> ends;
    for (size_t i = 1; i < run.slices.size(); ++i)
        if (std::memcmp(run.slices[i].regs, run.slices[i - 1].regs, sizeof run.slices[i].regs) != 0)
            ends.push_back(run.slices[i].end_cycle);
    return ends;
}

// End of the first slice whose registers differ from the power-on zeros (the
// init's writes, or the first call's).
int64_t first_change(const SidEmulation& run)
{
    for (const SidSlice& slice : run.slices)
        for (uint8_t r : slice.regs)
            if (r != 0)
                return slice.end_cycle;
    return 0;
}

int64_t typical_slice(const SidEmulation& run)
{
    if (run.slices.size() < 2)
        return 4600;
    return (run.slices.back().end_cycle - run.slices.front().end_cycle) / int64_t(run.slices.size() - 1);
}

struct Window {
    double score = -1;
    int64_t start = 0; // phase of the window's first bin, cycles
};

// The best circular window of width cycles over ends modulo period.
Window window_best(const std::vector<int64_t>& ends, size_t count, int64_t period, int64_t width,
                   std::vector<int>* bins)
{
    const int64_t nbins = (period + BIN - 1) / BIN;
    const int64_t wbins = std::min(nbins, (width + BIN - 1) / BIN);
    bins->assign(size_t(nbins), 0);
    for (size_t i = 0; i < count; ++i)
        (*bins)[size_t((ends[i] % period) / BIN)] += 1;
    int sum = 0;
    for (int64_t b = 0; b < wbins; ++b)
        sum += (*bins)[size_t(b)];
    Window best;
    int best_sum = -1;
    for (int64_t b = 0; b < nbins; ++b) {
        if (sum > best_sum) {
            best_sum = sum;
            best.start = b * BIN;
        }
        sum += (*bins)[size_t((b + wbins) % nbins)] - (*bins)[size_t(b)];
    }
    best.score = double(best_sum) / double(count) - double(wbins * BIN) / double(period);
    return best;
}

// The frame boundary, 0 <= boundary < period: unwrapped around the window's centre,
// an early percentile of the ends (robust against a stray write at another time)
// is the call's start, less the timestamps' slack.
int64_t boundary_find(const std::vector<int64_t>& ends, int64_t period, int64_t width, std::vector<int>* bins)
{
    const Window w = window_best(ends, ends.size(), period, width, bins);
    const int64_t centre = w.start + width / 2;
    const int64_t ref = ((centre - period / 2) % period + period) % period;
    std::vector<int64_t> rel;
    rel.reserve(ends.size());
    for (int64_t e : ends)
        rel.push_back(((e - ref) % period + period) % period);
    std::sort(rel.begin(), rel.end());
    const int64_t early = rel[rel.size() / 50];
    return ((ref + early - TIMESTAMP_SLACK) % period + period) % period;
}

// The period as the least-squares slope of the change ends over their call numbers.
// An end inside the window (modulo the period) lies a slice or less after its call,
// so its call number is the count of whole periods from the window's start; an end
// outside it (a write at another time) is left out, and so is every end of a call
// after its first (a call whose writes fall into two slices would otherwise weigh
// twice, with the later end's offset). Numbering the calls by the window rather than
// by the gaps between ends matters for short periods: a gap between two ends is a
// whole number of periods give or take a slice, which for a period of two or three
// slices rounds to the wrong count.
double period_fit(const std::vector<int64_t>& ends, size_t count, double period, int64_t window_start,
                  int64_t width)
{
    double sn = 0, st = 0, snn = 0, snt = 0;
    double n_ends = 0;
    bool any = false;
    int64_t last_call = 0;
    for (size_t i = 0; i < count; ++i) {
        const double rel = double(ends[i] - window_start);
        const int64_t call = int64_t(std::floor(rel / period));
        if (rel - double(call) * period >= double(width) || (any && call == last_call))
            continue;
        any = true;
        last_call = call;
        const double n = double(call);
        const double t = double(ends[i] - ends.front());
        sn += n;
        st += t;
        snn += n * n;
        snt += n * t;
        n_ends += 1;
    }
    const double denominator = n_ends * snn - sn * sn;
    return denominator > 0 ? (n_ends * snt - sn * st) / denominator : period;
}

} // namespace

int64_t frame_clock_vbi_period(bool ntsc) { return ntsc ? 263 * 65 : 312 * 63; }

FrameClock frame_clock_find(const SidEmulation& run, int64_t known_period, bool ntsc, ImportStop* stop)
{
    FrameClock clock;
    clock.period = known_period > 0 ? known_period : frame_clock_vbi_period(ntsc);
    const std::vector<int64_t> ends = change_ends(run);
    const int64_t slice = typical_slice(run);
    const int64_t width = slice + TIMESTAMP_SLACK;
    std::vector<int> bins;
    if (ends.size() < 8) {
        clock.found = known_period > 0;
        return clock;
    }
    if (known_period <= 0) {
        size_t coarse = 0;
        const int64_t limit = ends.front() + int64_t(SEARCH_SECONDS * run.clock);
        while (coarse < ends.size() && ends[coarse] <= limit)
            ++coarse;
        coarse = std::max<size_t>(coarse, std::min<size_t>(ends.size(), 8));
        Window best;
        int64_t best_period = 0;
        for (int64_t p = SEARCH_MIN; p <= SEARCH_MAX; ++p) {
            // Each candidate costs a pass over the coarse changes and the bins.
            if ((p - SEARCH_MIN) % 1024 == 0 && import_stop_check(stop))
                return clock;
            const Window w = window_best(ends, coarse, p, width, &bins);
            if (w.score > best.score + 1e-9) {
                best = w;
                best_period = p;
            }
        }
        // First over the changes of the coarse search, where a period a cycle off
        // slips by less than the window, then twice over all of them. The calls are
        // numbered with the fitted period as it is, fraction and all: with a whole
        // number a fraction of a cycle off, the late calls of a long run would slip
        // against the window, and the ends cut off at its edge would hold the fit
        // where it was.
        double period = double(best_period);
        for (const size_t count : {coarse, ends.size(), ends.size()}) {
            const int64_t whole = int64_t(std::llround(period));
            const Window w = window_best(ends, count, whole, width, &bins);
            const double fitted = period_fit(ends, count, period, w.start, width);
            if (fitted >= double(SEARCH_MIN / 2) && fitted <= double(SEARCH_MAX * 2))
                period = fitted;
        }
        clock.period = int64_t(std::llround(period));
        clock.measured = true;
        clock.found = window_best(ends, ends.size(), clock.period, width, &bins).score >= MIN_SCORE;
        if (!clock.found)
            clock.period = frame_clock_vbi_period(ntsc);
    }
    // The grid starts at the last boundary before the first change, so that the
    // first frame holds the init's writes with the first call's, or the init's alone,
    // and never two calls.
    clock.first = boundary_find(ends, clock.period, width, &bins);
    const int64_t first_write = first_change(run);
    while (clock.first >= first_write)
        clock.first -= clock.period;
    return clock;
}
