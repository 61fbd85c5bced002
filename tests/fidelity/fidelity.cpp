// How close two renders of one tune sound. Both are 16-bit mono at 32000 Hz; the
// first is the reference (the reference player), the second the test (the imported
// tune through our engine). Neither loudness nor phase is expected to match: the two
// chips' output stages differ in gain and the oscillators start at other phases, so
// every measure compares shapes (correlations, cosines), not sample values.
//
// First, both renders go through a 20 Hz high-pass (two one-pole sections): a
// chip's output carries a DC offset that moves with the envelopes and that each
// emulation, and our engine, models differently; left in, its slow swings rule the
// plain loudness of every quiet passage (reference player against itself with its two
// chip emulations: box20 0.66 unfiltered, 0.98 filtered, on the hard-restart tune).
//
// Alignment. The 20 ms loudness envelope of each render, one value a millisecond
// (mean square of 640 samples, in dB, floored 30 dB under the render's loudest value),
// is correlated with the other's at every lag of whole milliseconds within +-0.5 s;
// the best correlation gives the lag (ties go to the smaller lag). The measures then
// run over the overlap of the two aligned renders, cut into 20 ms frames of 640
// samples; frame j is centred on sample 640 j + 320 of the overlap, and a window
// that reaches past the overlap's ends is padded with zeros.
//
// env30: per frame, the A-weighted loudness of a 60 ms rectangular window (1920
//   samples, zero-padded to a 2048-point FFT; each bin's power times the A-weighting
//   curve's power gain at the bin's frequency), in dB; each render's values floored
//   30 dB under its own loudest frame; the Pearson correlation of the two sequences.
// box20: the same with the plain, unweighted loudness of the frame's own 640 samples.
// chroma: per frame, a 4096-point FFT of a Hann window of 4096 samples (128 ms)
//   centred on the frame; each bin from 55 Hz to 4000 Hz adds its magnitude to the
//   pitch class of its centre frequency (the nearest equal-tempered semitone, A = 440
//   Hz; class 0 is C). The score is the mean cosine between the two renders' 12-bin
//   vectors over the frames where at least one render sounds.
// pc: over the same frames, the share where both renders sound and their chroma
//   vectors' largest bins are the same pitch class.
// Silence: a frame is silent in a render when its plain 20 ms loudness is more than
//   50 dB under that render's loudest frame or under -90 dBFS. A frame silent in both
//   renders is left out of chroma and pc; silent in one only, it scores 0 in both
//   (a note that vanished is a fault). When no frame sounds in either render chroma
//   and pc are 1. A correlation of two constant sequences is 1, of a constant and a
//   varying one 0; so every measure is a number from -1 (correlations) or 0 to 1.
#include "fidelity/fidelity.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstring>

namespace {

using Complex = std::complex<double>;

constexpr double PI = 3.14159265358979323846;
constexpr int HOP_ALIGN = 32;              // samples: the alignment envelope's 1 ms step
constexpr int ENV_WINDOW = 1920;           // samples: env30's 60 ms window
constexpr int ENV_FFT = 2048;
constexpr int CHROMA_FFT = 4096;           // also the chroma window's length
constexpr double CHROMA_LOW_HZ = 55.0;
constexpr double CHROMA_HIGH_HZ = 4000.0;
constexpr double FLOOR_DB = 30.0;          // loudness floor under a render's peak
constexpr double SILENT_UNDER_PEAK_DB = 50.0;
constexpr double SILENT_DBFS = -90.0;

// Radix-2 FFT of one power-of-two size: bit-reversal permutation and twiddles.
struct FftPlan {
    int size = 0;
    std::vector<int> reversed;
    std::vector<Complex> twiddle;  // exp(-2 pi i k / size), k < size / 2
};

void fft_plan_init(FftPlan* plan, int size)
{
    plan->size = size;
    int bits = 0;
    while ((1 << bits) < size)
        ++bits;
    plan->reversed.resize(size);
    for (int i = 0; i < size; ++i) {
        int r = 0;
        for (int b = 0; b < bits; ++b)
            r |= ((i >> b) & 1) << (bits - 1 - b);
        plan->reversed[i] = r;
    }
    plan->twiddle.resize(size / 2);
    for (int k = 0; k < size / 2; ++k)
        plan->twiddle[k] = std::polar(1.0, -2.0 * PI * k / size);
}

void fft_plan_run(const FftPlan& plan, std::vector<Complex>* data)
{
    std::vector<Complex>& x = *data;
    const int n = plan.size;
    for (int i = 0; i < n; ++i)
        if (i < plan.reversed[i])
            std::swap(x[i], x[plan.reversed[i]]);
    for (int len = 2; len <= n; len <<= 1) {
        const int half = len / 2, step = n / len;
        for (int start = 0; start < n; start += len)
            for (int k = 0; k < half; ++k) {
                const Complex u = x[start + k];
                const Complex v = x[start + k + half] * plan.twiddle[k * step];
                x[start + k] = u + v;
                x[start + k + half] = u - v;
            }
    }
}

// The 20 Hz high-pass: two sections of y[n] = x[n] - x[n-1] + r y[n-1], r = exp(-2 pi 20 / 32000).
std::vector<double> highpass_20hz(const std::vector<int16_t>& x)
{
    std::vector<double> y(x.begin(), x.end());
    const double r = std::exp(-2.0 * PI * 20.0 / FIDELITY_RATE);
    for (int section = 0; section < 2; ++section) {
        double previous_in = 0, previous_out = 0;
        for (double& v : y) {
            const double out = v - previous_in + r * previous_out;
            previous_in = v;
            previous_out = out;
            v = out;
        }
    }
    return y;
}

// Loudness in dB under full scale of a mean square of 16-bit samples; -120 at silence.
double level_db(double mean_square)
{
    return 10.0 * std::log10(mean_square / (32768.0 * 32768.0) + 1e-12);
}

double peak_of(const std::vector<double>& values)
{
    double peak = -1e300;
    for (double v : values)
        peak = std::max(peak, v);
    return peak;
}

void floor_under_peak(std::vector<double>* levels, double range_db)
{
    const double floor = peak_of(*levels) - range_db;
    for (double& v : *levels)
        v = std::max(v, floor);
}

// Pearson correlation of x[0..n) and y[0..n); constant sequences as the opening
// comment says.
double correlation(const double* x, const double* y, size_t n)
{
    if (n == 0)
        return 0;
    double mx = 0, my = 0;
    for (size_t i = 0; i < n; ++i) {
        mx += x[i];
        my += y[i];
    }
    mx /= n;
    my /= n;
    double sxy = 0, sxx = 0, syy = 0;
    for (size_t i = 0; i < n; ++i) {
        const double dx = x[i] - mx, dy = y[i] - my;
        sxy += dx * dy;
        sxx += dx * dx;
        syy += dy * dy;
    }
    const double tiny = 1e-9 * n;  // dB squared: below this a sequence is constant
    if (sxx < tiny && syy < tiny)
        return 1;
    if (sxx < tiny || syy < tiny)
        return 0;
    return sxy / std::sqrt(sxx * syy);
}

// The alignment envelope: 20 ms loudness every HOP_ALIGN samples, floored.
std::vector<double> envelope_align(const std::vector<double>& x)
{
    std::vector<double> prefix(x.size() + 1, 0.0);
    for (size_t i = 0; i < x.size(); ++i)
        prefix[i + 1] = prefix[i] + x[i] * x[i];
    std::vector<double> env;
    for (size_t start = 0; start + FIDELITY_FRAME <= x.size(); start += HOP_ALIGN)
        env.push_back(level_db((prefix[start + FIDELITY_FRAME] - prefix[start]) / FIDELITY_FRAME));
    floor_under_peak(&env, FLOOR_DB);
    return env;
}

// Samples first..first+count of x into out, zeros where they fall outside x.
void window_copy(const std::vector<double>& x, long first, int count, std::vector<Complex>* out)
{
    for (int i = 0; i < count; ++i) {
        const long at = first + i;
        (*out)[i] = at >= 0 && at < long(x.size()) ? x[at] : 0.0;
    }
}

// The A-weighting curve's power gain at f Hz (1 at 1 kHz).
double a_weight_power(double f)
{
    const double f2 = f * f;
    const double c1 = 20.6 * 20.6, c2 = 107.7 * 107.7, c3 = 737.9 * 737.9, c4 = 12194.0 * 12194.0;
    const double ra = c4 * f2 * f2 / ((f2 + c1) * std::sqrt((f2 + c2) * (f2 + c3)) * (f2 + c4));
    return ra * ra * 1.2589254;  // +2.00 dB: the curve's normalisation at 1 kHz
}

// Per-frame features of one aligned render.
struct RenderFeatures {
    std::vector<double> box;       // plain 20 ms loudness, dB (before flooring)
    std::vector<double> env;       // A-weighted 60 ms loudness, dB
    std::vector<double> chroma;    // 12 per frame
    std::vector<bool> silent;
};

RenderFeatures features_compute(const std::vector<double>& x, int frames)
{
    static const struct Plans {
        FftPlan env, chroma;
        std::vector<double> env_gain;    // per bin of the env FFT, both halves folded in
        std::vector<int> pitch_class;    // per bin of the chroma FFT, -1 outside the range
        std::vector<double> hann;
        Plans()
        {
            fft_plan_init(&env, ENV_FFT);
            fft_plan_init(&chroma, CHROMA_FFT);
            for (int k = 0; k <= ENV_FFT / 2; ++k) {
                const double twice = k == 0 || k == ENV_FFT / 2 ? 1.0 : 2.0;
                env_gain.push_back(twice * a_weight_power(double(k) * FIDELITY_RATE / ENV_FFT));
            }
            for (int k = 0; k <= CHROMA_FFT / 2; ++k) {
                const double f = double(k) * FIDELITY_RATE / CHROMA_FFT;
                int pc = -1;
                if (f >= CHROMA_LOW_HZ && f <= CHROMA_HIGH_HZ)
                    pc = int(std::lround(69.0 + 12.0 * std::log2(f / 440.0))) % 12;
                pitch_class.push_back(pc);
            }
            for (int i = 0; i < CHROMA_FFT; ++i)
                hann.push_back(0.5 - 0.5 * std::cos(2.0 * PI * i / CHROMA_FFT));
        }
    } plans;

    RenderFeatures f;
    f.chroma.assign(size_t(frames) * 12, 0.0);
    std::vector<Complex> env_buf(ENV_FFT), chroma_buf(CHROMA_FFT);
    for (int j = 0; j < frames; ++j) {
        const long first = long(j) * FIDELITY_FRAME, centre = first + FIDELITY_FRAME / 2;
        double sum = 0;
        for (int i = 0; i < FIDELITY_FRAME; ++i)
            sum += x[first + i] * x[first + i];
        f.box.push_back(level_db(sum / FIDELITY_FRAME));

        std::fill(env_buf.begin(), env_buf.end(), Complex(0));
        window_copy(x, centre - ENV_WINDOW / 2, ENV_WINDOW, &env_buf);
        fft_plan_run(plans.env, &env_buf);
        double weighted = 0;
        for (int k = 0; k <= ENV_FFT / 2; ++k)
            weighted += plans.env_gain[k] * std::norm(env_buf[k]);
        f.env.push_back(level_db(weighted / (double(ENV_FFT) * ENV_WINDOW)));

        window_copy(x, centre - CHROMA_FFT / 2, CHROMA_FFT, &chroma_buf);
        for (int i = 0; i < CHROMA_FFT; ++i)
            chroma_buf[i] *= plans.hann[i];
        fft_plan_run(plans.chroma, &chroma_buf);
        for (int k = 0; k <= CHROMA_FFT / 2; ++k)
            if (plans.pitch_class[k] >= 0)
                f.chroma[size_t(j) * 12 + plans.pitch_class[k]] += std::abs(chroma_buf[k]);
    }
    const double silent_below = std::max(peak_of(f.box) - SILENT_UNDER_PEAK_DB, SILENT_DBFS);
    for (double level : f.box)
        f.silent.push_back(level < silent_below);
    floor_under_peak(&f.box, FLOOR_DB);
    floor_under_peak(&f.env, FLOOR_DB);
    return f;
}

} // namespace

bool wav_mono_parse(const std::vector<uint8_t>& bytes, std::vector<int16_t>* samples,
                    std::string* error)
{
    const auto u16 = [&](size_t at) { return uint32_t(bytes[at] | bytes[at + 1] << 8); };
    const auto u32 = [&](size_t at) { return u16(at) | u16(at + 2) << 16; };
    if (bytes.size() < 12 || std::memcmp(bytes.data(), "RIFF", 4) != 0 ||
        std::memcmp(bytes.data() + 8, "WAVE", 4) != 0) {
        *error = "not a RIFF WAVE file";
        return false;
    }
    bool have_format = false;
    for (size_t at = 12; at + 8 <= bytes.size();) {
        const uint32_t size = u32(at + 4);
        const size_t body = at + 8;
        const bool fits = size <= bytes.size() - body;
        if (std::memcmp(bytes.data() + at, "fmt ", 4) == 0) {
            if (!fits || size < 16) {
                *error = "its format chunk is truncated";
                return false;
            }
            if (u16(body) != 1 || u16(body + 2) != 1 || u32(body + 4) != FIDELITY_RATE ||
                u16(body + 14) != 16) {
                *error = "not 16-bit mono PCM at 32000 Hz (format " + std::to_string(u16(body)) +
                         ", " + std::to_string(u16(body + 2)) + " channels, " +
                         std::to_string(u32(body + 4)) + " Hz, " + std::to_string(u16(body + 14)) +
                         " bits)";
                return false;
            }
            have_format = true;
        } else if (std::memcmp(bytes.data() + at, "data", 4) == 0) {
            if (!have_format) {
                *error = "its data chunk comes before a format chunk";
                return false;
            }
            // A writer that stopped early leaves a data size past the end: take what is there.
            const size_t count = (fits ? size : bytes.size() - body) / 2;
            samples->resize(count);
            for (size_t i = 0; i < count; ++i)
                (*samples)[i] = int16_t(u16(body + 2 * i));
            return true;
        }
        if (!fits)
            break;
        at = body + size + (size & 1);
    }
    *error = have_format ? "it has no data chunk" : "it has no format chunk";
    return false;
}

namespace {

long lag_find(const std::vector<double>& reference, const std::vector<double>& test)
{
    const std::vector<double> a = envelope_align(reference), b = envelope_align(test);
    const long na = long(a.size()), nb = long(b.size());
    const long min_overlap = std::max(1L, std::min(na, nb) / 2);
    const long max_lag = long(FIDELITY_MAX_LAG_MS) * FIDELITY_RATE / 1000 / HOP_ALIGN;
    long best_lag = 0;
    double best = -2;
    for (long step = 0; step <= 2 * max_lag; ++step) {
        // 0, 1, -1, 2, -2, ...: on a tie the smaller lag stays.
        const long lag = step % 2 ? (step + 1) / 2 : -step / 2;
        const long first = std::max(0L, -lag), end = std::min(na, nb - lag);
        if (end - first < min_overlap)
            continue;
        const double r = correlation(a.data() + first, b.data() + first + lag, size_t(end - first));
        if (r > best) {
            best = r;
            best_lag = lag;
        }
    }
    return best_lag * HOP_ALIGN;
}

} // namespace

int fidelity_align(const std::vector<int16_t>& reference, const std::vector<int16_t>& test)
{
    return int(lag_find(highpass_20hz(reference), highpass_20hz(test)));
}

FidelityScores fidelity_measure(const std::vector<int16_t>& reference,
                                const std::vector<int16_t>& test)
{
    FidelityScores scores;
    const std::vector<double> ref = highpass_20hz(reference), tst = highpass_20hz(test);
    const long lag = lag_find(ref, tst);
    scores.lag_samples = int(lag);
    const long first = std::max(0L, -lag);
    const long end = std::min(long(ref.size()), long(tst.size()) - lag);
    const int frames = end > first ? int((end - first) / FIDELITY_FRAME) : 0;
    scores.frames = frames;
    if (frames == 0)
        return scores;
    const std::vector<double> a(ref.begin() + first, ref.begin() + end);
    const std::vector<double> b(tst.begin() + first + lag, tst.begin() + end + lag);
    const RenderFeatures fa = features_compute(a, frames), fb = features_compute(b, frames);

    scores.env30 = correlation(fa.env.data(), fb.env.data(), frames);
    scores.box20 = correlation(fa.box.data(), fb.box.data(), frames);
    int counted = 0, same_class = 0;
    double cosines = 0;
    for (int j = 0; j < frames; ++j) {
        if (fa.silent[j] && fb.silent[j])
            continue;
        ++counted;
        if (fa.silent[j] || fb.silent[j])
            continue;
        const double* ca = &fa.chroma[size_t(j) * 12];
        const double* cb = &fb.chroma[size_t(j) * 12];
        double dot = 0, aa = 0, bb = 0;
        int top_a = 0, top_b = 0;
        for (int k = 0; k < 12; ++k) {
            dot += ca[k] * cb[k];
            aa += ca[k] * ca[k];
            bb += cb[k] * cb[k];
            top_a = ca[k] > ca[top_a] ? k : top_a;
            top_b = cb[k] > cb[top_b] ? k : top_b;
        }
        if (aa > 0 && bb > 0)
            cosines += dot / std::sqrt(aa * bb);
        same_class += aa > 0 && bb > 0 && top_a == top_b;
    }
    scores.chroma = counted ? cosines / counted : 1.0;
    scores.pc = counted ? double(same_class) / counted : 1.0;
    return scores;
}
