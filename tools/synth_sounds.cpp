// synth_sounds OUTDIR: makes the game's sound effects from nothing but arithmetic, so they carry
// no licence but ours and can be remade at will. Every run writes the same bytes: the noise comes
// from fixed seeds of a generator defined here.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <functional>
#include <numbers>
#include <string>
#include <vector>

#include "engine/audio/WavFile.h"

namespace {

constexpr int kRate = 44100;
constexpr double kTwoPi = 2.0 * std::numbers::pi;

using Signal = std::vector<double>;

Signal Silence(double seconds) { return Signal(static_cast<size_t>(std::lround(seconds * kRate)), 0.0); }
double TimeOf(size_t i) { return static_cast<double>(i) / kRate; }

// xorshift32: tiny, and unlike the standard distributions its output is the same everywhere.
class Noise {
public:
    explicit Noise(uint32_t seed) : state_(seed ? seed : 1u) {}
    double Next() { // uniform in [-1, 1)
        state_ ^= state_ << 13;
        state_ ^= state_ >> 17;
        state_ ^= state_ << 5;
        return static_cast<double>(state_) / 2147483648.0 - 1.0;
    }

private:
    uint32_t state_;
};

// Chamberlin state-variable filter, run at twice the rate so high cut-offs stay stable.
class Svf {
public:
    struct Out {
        double low, band, high;
    };
    Out Step(double in, double cutoff, double q) {
        double f = 2.0 * std::sin(std::numbers::pi * std::min(cutoff, kRate * 0.2) / (2.0 * kRate));
        double damp = 1.0 / q;
        Out o{};
        for (int pass = 0; pass < 2; ++pass) {
            low_ += f * band_;
            double high = in - low_ - damp * band_;
            band_ += f * high;
            o = {low_, band_, high};
        }
        return o;
    }

private:
    double low_ = 0, band_ = 0;
};

// 0 → 1 with zero slope at both ends.
double Smooth(double x) {
    x = std::clamp(x, 0.0, 1.0);
    return x * x * (3.0 - 2.0 * x);
}

// A struck note's envelope: a smooth rise over `attack`, then exponential decay with time constant
// `tau`. Zero before `start`.
double Strike(double t, double start, double attack, double tau) {
    double local = t - start;
    if (local <= 0) return 0;
    return Smooth(local / attack) * std::exp(-std::max(0.0, local - attack) / tau);
}

// Soft saturation, for sounds made of sparse transients that would otherwise sound faint next to
// sustained ones at the same peak.
void Saturate(Signal& s, double drive) {
    double top = 0;
    for (double v : s)
        top = std::max(top, std::abs(v));
    if (top <= 0) return;
    for (double& v : s)
        v = std::tanh(drive * v / top);
}

// Shapes the whole sound for delivery: takes out any DC drift, fades both ends to exact silence
// (so playback never starts or stops on a step), and scales the peak to `peak` of full scale.
std::vector<int16_t> Master(Signal s, double peak, double fadeIn, double fadeOut) {
    double prevIn = 0, prevOut = 0;
    const double r = 1.0 - kTwoPi * 20.0 / kRate; // 20 Hz high-pass
    for (double& v : s) {
        double out = v - prevIn + r * prevOut;
        prevIn = v;
        prevOut = out;
        v = out;
    }
    size_t n = s.size();
    for (size_t i = 0; i < n; ++i) {
        double t = TimeOf(i), left = TimeOf(n - 1 - i);
        s[i] *= Smooth(t / fadeIn) * Smooth(left / fadeOut);
    }
    double top = 0;
    for (double v : s)
        top = std::max(top, std::abs(v));
    double gain = top > 0 ? peak / top : 0;
    std::vector<int16_t> out(n);
    for (size_t i = 0; i < n; ++i)
        out[i] = static_cast<int16_t>(std::lround(s[i] * gain * 32767.0));
    return out;
}

// Bright coin: B5 then E6 (a rising fourth), square-ish partials, the second note ringing out.
std::vector<int16_t> Coin() {
    Signal s = Silence(0.25);
    const double f1 = 987.77, f2 = 1318.51, second = 0.07;
    auto tone = [](double phase) {
        return std::sin(phase) + 0.32 * std::sin(3 * phase) + 0.14 * std::sin(5 * phase) +
               0.1 * std::sin(2 * phase);
    };
    for (size_t i = 0; i < s.size(); ++i) {
        double t = TimeOf(i);
        // The first note is damped quickly as the second starts, so they barely overlap.
        double e1 = Strike(t, 0.0, 0.002, 0.12) * (1.0 - Smooth((t - second) / 0.012));
        double e2 = Strike(t, second, 0.002, 0.075);
        s[i] = 0.8 * e1 * tone(kTwoPi * f1 * t) + e2 * tone(kTwoPi * f2 * (t - second));
    }
    return Master(std::move(s), 0.7, 0.001, 0.02);
}

// Whoosh: noise through a resonant band-pass sweeping up and back down, under a swell.
std::vector<int16_t> Fly() {
    Signal s = Silence(0.4);
    Noise noise(0x5EED0001u);
    Svf band, body, soften;
    const double length = 0.4;
    for (size_t i = 0; i < s.size(); ++i) {
        double t = TimeOf(i), x = t / length;
        // Rises from 350 Hz to 2.6 kHz at 60 % of the way, then falls back toward 1.2 kHz.
        double sweep = x < 0.6 ? 350.0 * std::pow(2600.0 / 350.0, Smooth(x / 0.6))
                               : 2600.0 * std::pow(1200.0 / 2600.0, Smooth((x - 0.6) / 0.4));
        double n = noise.Next();
        double swell = std::pow(std::sin(std::numbers::pi * std::pow(x, 0.8)), 2.0);
        double air = band.Step(n, sweep, 2.5).band + 0.35 * body.Step(n, sweep * 0.5, 0.9).low;
        s[i] = swell * soften.Step(air, 6000.0, 0.7).low;
    }
    return Master(std::move(s), 0.55, 0.005, 0.03);
}

// Plop: a sine whose pitch drops fast, a smaller second bubble, and a short splash of noise.
std::vector<int16_t> WaterBlob() {
    Signal s = Silence(0.3);
    Noise noise(0x5EED0002u);
    Svf splash;
    double phase1 = 0, phase2 = 0;
    const double bubble2 = 0.085;
    for (size_t i = 0; i < s.size(); ++i) {
        double t = TimeOf(i);
        double freq1 = 170.0 + (720.0 - 170.0) * std::exp(-t / 0.04);
        phase1 += kTwoPi * freq1 / kRate;
        double main = Strike(t, 0.0, 0.003, 0.07) * std::sin(phase1);
        double t2 = std::max(0.0, t - bubble2);
        double freq2 = 380.0 + (980.0 - 380.0) * std::exp(-t2 / 0.025);
        if (t >= bubble2) phase2 += kTwoPi * freq2 / kRate;
        double small = 0.35 * Strike(t, bubble2, 0.002, 0.035) * std::sin(phase2);
        double cutoff = 600.0 + 2400.0 * std::exp(-t / 0.03);
        double wet = 0.45 * Strike(t, 0.0, 0.0015, 0.025) * splash.Step(noise.Next(), cutoff, 0.8).low;
        s[i] = main + small + wet;
    }
    return Master(std::move(s), 0.7, 0.001, 0.04);
}

// Reel ratchet: a run of pawl clicks, each a noise tick ringing two small resonances, with an
// accent on every other click and a little jitter so it sounds mechanical, not synthetic.
std::vector<int16_t> PullRoad() {
    Signal s = Silence(0.5);
    Noise noise(0x5EED0003u);
    Svf ring1, ring2, thump, soften;
    std::vector<double> clicks;
    for (double t = 0.012; t < 0.46; t += 1.0 / 24.0)
        clicks.push_back(t + 0.0025 * noise.Next());
    size_t next = 0;
    double excite = 0, level = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        double t = TimeOf(i);
        if (next < clicks.size() && t >= clicks[next]) {
            level = (next % 2 == 0 ? 1.0 : 0.7) * (0.9 + 0.1 * noise.Next());
            excite = 1.0;
            ++next;
        }
        double burst = excite * level * noise.Next();
        excite *= std::exp(-1.0 / (0.0007 * kRate));
        double v = ring1.Step(burst, 3100.0, 14.0).band + 0.8 * ring2.Step(burst, 1250.0, 8.0).band +
                   0.6 * thump.Step(burst, 380.0, 1.5).low;
        s[i] = soften.Step(v, 7000.0, 0.7).low;
    }
    Saturate(s, 3.0);
    return Master(std::move(s), 0.65, 0.004, 0.03);
}

// Upgrade sting: C5 E5 G5 C6 rising, each note bell-like with a slightly detuned twin for width;
// the top note rings longest.
std::vector<int16_t> Update() {
    Signal s = Silence(0.5);
    const double notes[] = {523.25, 659.26, 783.99, 1046.50};
    const double step = 0.07;
    for (size_t i = 0; i < s.size(); ++i) {
        double t = TimeOf(i), v = 0;
        for (int k = 0; k < 4; ++k) {
            double start = k * step, local = t - start;
            if (local <= 0) continue;
            bool last = k == 3;
            double env = Strike(t, start, 0.004, last ? 0.16 : 0.1);
            double p = kTwoPi * notes[k] * local, p2 = kTwoPi * notes[k] * 1.003 * local;
            double tone = std::sin(p) + 0.6 * std::sin(p2) + 0.22 * std::sin(2 * p) + 0.08 * std::sin(3 * p);
            if (last) tone += 0.12 * std::sin(4 * p) * std::exp(-local / 0.06);
            v += (0.75 + 0.1 * k) * env * tone;
        }
        s[i] = v;
    }
    return Master(std::move(s), 0.7, 0.001, 0.06);
}

// For a sound that loops: the DC drift taken out, no fades, and the last `seam` seconds of a
// signal `seam` longer than the loop folded over its start with an equal-power crossfade, so the
// loop's end runs into its beginning without a step or a dip. The peak is scaled to `peak`.
std::vector<int16_t> MasterLoop(Signal s, double seam, double peak) {
    double prevIn = 0, prevOut = 0;
    const double r = 1.0 - kTwoPi * 20.0 / kRate;
    for (double& v : s) {
        double out = v - prevIn + r * prevOut;
        prevIn = v;
        prevOut = out;
        v = out;
    }
    const size_t fold = static_cast<size_t>(std::lround(seam * kRate));
    const size_t n = s.size() - fold;
    Signal loop(s.begin(), s.begin() + static_cast<std::ptrdiff_t>(n));
    for (size_t i = 0; i < fold; ++i) {
        double x = static_cast<double>(i) / static_cast<double>(fold);
        loop[i] =
            loop[i] * std::sin(0.5 * std::numbers::pi * x) + s[n + i] * std::cos(0.5 * std::numbers::pi * x);
    }
    double top = 0;
    for (double v : loop)
        top = std::max(top, std::abs(v));
    double gain = top > 0 ? peak / top : 0;
    std::vector<int16_t> out(n);
    for (size_t i = 0; i < n; ++i)
        out[i] = static_cast<int16_t>(std::lround(loop[i] * gain * 32767.0));
    return out;
}

// Every other sample of a sound, each the mean of a pair: a first-order low-pass before the step
// down, enough for a sound that is dark already.
std::vector<int16_t> HalfRate(std::vector<int16_t> full) {
    std::vector<int16_t> half(full.size() / 2);
    for (size_t i = 0; i < half.size(); ++i)
        half[i] = static_cast<int16_t>((static_cast<int>(full[2 * i]) + full[2 * i + 1]) / 2);
    return half;
}

// Water lapping at the pier, looped under the whole round: low noise that swells and ebbs in
// slow, unevenly spaced waves, with now and then a small lap of brighter water.
std::vector<int16_t> Ambience() {
    const double length = 6.0, seam = 0.6;
    Signal s = Silence(length + seam);
    Noise noise(0x5EED0004u), laps(0x5EED0005u);
    Svf body, wash, lap;
    double lapLevel = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        double t = TimeOf(i);
        // Periods that share no short multiple, so the swell does not repeat within the loop.
        double swell = 0.55 + 0.25 * std::sin(kTwoPi * t / 3.7) + 0.15 * std::sin(kTwoPi * t / 2.3 + 1.1) +
                       0.1 * std::sin(kTwoPi * t / 1.3 + 2.0);
        double n = noise.Next();
        double low = body.Step(n, 380.0 + 120.0 * swell, 0.7).low;
        double mid = wash.Step(n, 900.0 + 500.0 * swell, 1.2).band;
        if (laps.Next() > 0.99985) lapLevel = 0.6 + 0.4 * laps.Next();
        lapLevel *= std::exp(-1.0 / (0.09 * kRate));
        double bright = lap.Step(n, 1800.0, 2.0).band * lapLevel;
        s[i] = swell * (low + 0.5 * mid) + 0.6 * bright;
    }
    return HalfRate(MasterLoop(std::move(s), seam, 0.5));
}

// The reel turning while the magnet is brought back: a soft ratchet of sixteen clicks a second
// over a hiss of line through water, one second long so its clicks fall evenly across the loop.
std::vector<int16_t> Reel() {
    const double length = 1.0, seam = 0.05;
    Signal s = Silence(length + seam);
    Noise noise(0x5EED0006u);
    Svf ring, hiss, soften;
    double excite = 0;
    int lastClick = -1;
    for (size_t i = 0; i < s.size(); ++i) {
        double t = TimeOf(i);
        int click = static_cast<int>(std::floor(t * 16.0));
        if (click != lastClick) {
            lastClick = click;
            excite = click % 2 == 0 ? 1.0 : 0.75;
        }
        double n = noise.Next();
        double tick = ring.Step(excite * n, 2400.0, 10.0).band;
        excite *= std::exp(-1.0 / (0.0009 * kRate));
        double water = hiss.Step(n, 1400.0 + 300.0 * std::sin(kTwoPi * t * 2.0), 1.4).band;
        s[i] = soften.Step(0.8 * tick + 0.35 * water, 6500.0, 0.7).low;
    }
    return MasterLoop(std::move(s), seam, 0.5);
}

// A button press: a short, dry wooden tick with a little pitch to it.
std::vector<int16_t> Click() {
    Signal s = Silence(0.06);
    Noise noise(0x5EED0007u);
    Svf knock;
    for (size_t i = 0; i < s.size(); ++i) {
        double t = TimeOf(i);
        double tone = Strike(t, 0.0, 0.0006, 0.012) * std::sin(kTwoPi * 1650.0 * t);
        double body = Strike(t, 0.0, 0.0004, 0.006) * knock.Step(noise.Next(), 2800.0, 3.0).band;
        s[i] = 0.8 * tone + body;
    }
    return Master(std::move(s), 0.6, 0.0005, 0.01);
}

// The level won: G5 C6 E6 quickly up, then a held C major chord that shimmers and rings out.
std::vector<int16_t> Win() {
    Signal s = Silence(1.6);
    const double run[] = {783.99, 1046.50, 1318.51};
    const double chord[] = {523.25, 659.26, 783.99, 1046.50};
    const double step = 0.09, held = 0.3;
    auto bell = [](double phase, double local) {
        return std::sin(phase) + 0.3 * std::sin(2 * phase) * std::exp(-local / 0.15) +
               0.1 * std::sin(3 * phase);
    };
    for (size_t i = 0; i < s.size(); ++i) {
        double t = TimeOf(i), v = 0;
        for (int k = 0; k < 3; ++k) {
            double start = k * step, local = t - start;
            if (local <= 0) continue;
            v += 0.8 * Strike(t, start, 0.003, 0.12) * bell(kTwoPi * run[k] * local, local);
        }
        double local = t - held;
        if (local > 0)
            for (int k = 0; k < 4; ++k) {
                double vibrato = 1.0 + 0.002 * std::sin(kTwoPi * 5.5 * local);
                double phase = kTwoPi * chord[k] * vibrato * local;
                v += 0.45 * Strike(t, held + 0.015 * k, 0.01, 0.45) * bell(phase, local);
            }
        s[i] = v;
    }
    return Master(std::move(s), 0.7, 0.001, 0.25);
}

struct Sound {
    const char* file;
    std::function<std::vector<int16_t>()> make;
    // Sounds with nothing above a few kHz are kept at half the rate, half the download.
    int rate = kRate;
};

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: synth_sounds OUTDIR\n");
        return 2;
    }
    const std::filesystem::path outdir = argv[1];
    const Sound sounds[] = {
        {"coin.wav", Coin},          {"fly.wav", Fly},       {"water_blob.wav", WaterBlob},
        {"pull_road.wav", PullRoad}, {"update.wav", Update}, {"ambience.wav", Ambience, kRate / 2},
        {"reel.wav", Reel},          {"click.wav", Click},   {"win.wav", Win},
    };
    try {
        std::filesystem::create_directories(outdir);
        for (const Sound& sound : sounds) {
            std::vector<int16_t> samples = sound.make();
            std::string path = (outdir / sound.file).string();
            Engine::WavFile::Write16(path, sound.rate, 1, samples);
            int peak = 0;
            for (int16_t v : samples)
                peak = std::max(peak, std::abs(static_cast<int>(v)));
            std::printf("%s: %.3f s, %ju bytes, peak %.1f dBFS\n", path.c_str(),
                        static_cast<double>(samples.size()) / sound.rate,
                        static_cast<uintmax_t>(std::filesystem::file_size(path)),
                        20.0 * std::log10(peak / 32768.0));
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "synth_sounds: %s\n", e.what());
        return 1;
    }
    return 0;
}
