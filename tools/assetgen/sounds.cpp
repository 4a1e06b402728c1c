// Every sound of the pack, synthesised. Engine loops are whole numbers of
// firing cycles long so they loop without a click.

#include "sounds.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace assetgen {

namespace {
constexpr double kPi = 3.14159265358979323846;

// A plucked string (Karplus-Strong), deterministic from its seed.
void pluck(Samples& s, double start, double freq, double seconds, double amp, std::uint32_t seed) {
    std::size_t i0 = static_cast<std::size_t>(start * SAMPLE_RATE);
    std::size_t n = static_cast<std::size_t>(seconds * SAMPLE_RATE);
    if (s.size() < i0 + n) s.resize(i0 + n, 0.0f);
    std::size_t period = std::max<std::size_t>(2, static_cast<std::size_t>(SAMPLE_RATE / freq));
    std::vector<double> buf(period);
    std::uint32_t st = seed ? seed : 1;
    for (double& b : buf) {
        st ^= st << 13, st ^= st >> 17, st ^= st << 5;
        b = ((st >> 8) / 16777216.0) * 2 - 1;
    }
    for (std::size_t i = 0; i < n; ++i) {
        std::size_t k = i % period;
        double v = buf[k];
        buf[k] = 0.5 * (buf[k] + buf[(k + 1) % period]) * 0.996;
        double fade = i + 400 > n ? static_cast<double>(n - i) / 400.0 : 1.0;
        s[i0 + i] += static_cast<float>(v * amp * fade);
    }
}

double noteHz(int semitonesFromA4) {
    return 440.0 * std::pow(2.0, semitonesFromA4 / 12.0);
}

Samples menuMusic() {
    // A country two-step in G at 128 beats per minute: 16 bars, 30 seconds.
    const double beat = 60.0 / 128.0;
    const int bars = 16;
    Samples s = silence(bars * 4 * beat + 0.01);
    // Chord roots (semitones from A4) for each bar: G G C G D D G G ...
    const int G = -14, C = -9, D = -7, E = -5;
    const int roots[bars] = {G, G, C, G, D, D, G, G, C, C, G, E, C, D, G, G};
    std::uint32_t seed = 100;
    for (int bar = 0; bar < bars; ++bar) {
        int root = roots[bar];
        bool minor = root == E;
        for (int b = 0; b < 4; ++b) {
            double t = (bar * 4 + b) * beat;
            // Bass: root on one and three, fifth on two and four.
            int bass = (b % 2 == 0) ? root - 12 : root - 5;
            pluck(s, t, noteHz(bass), beat * 0.95, 0.55, ++seed);
            // Strum on the off-beats: root, third, fifth.
            double strum = t + beat * 0.5;
            int third = minor ? 3 : 4;
            for (int k = 0; k < 3; ++k) {
                int interval = k == 0 ? 0 : (k == 1 ? third : 7);
                pluck(s, strum + k * 0.012, noteHz(root + interval), beat * 0.45, 0.22, ++seed);
            }
        }
        // A fiddle-ish lead: a simple melody over the chord tones.
        const int melody[4] = {7, 4, 0, 4};
        for (int b = 0; b < 4; ++b) {
            int n = root + 12 + melody[(b + bar) % 4] - (bar % 4 == 3 && b == 3 ? 5 : 0);
            double t = (bar * 4 + b) * beat;
            std::size_t i0 = static_cast<std::size_t>(t * SAMPLE_RATE);
            std::size_t len = static_cast<std::size_t>(beat * 0.9 * SAMPLE_RATE);
            for (std::size_t i = 0; i < len && i0 + i < s.size(); ++i) {
                double tt = static_cast<double>(i) / SAMPLE_RATE;
                double vib = 1 + 0.004 * std::sin(2 * kPi * 5.5 * tt);
                double env =
                    std::min(1.0, tt / 0.04) * std::min(1.0, (len - i) / (0.08 * SAMPLE_RATE));
                double f = noteHz(n) * vib;
                double saw = 0;
                for (int h = 1; h <= 6; ++h) saw += std::sin(2 * kPi * f * h * tt) / h;
                s[i0 + i] += static_cast<float>(0.09 * env * saw);
            }
        }
    }
    normalise(s, 0.7);
    return s;
}

Samples click() {
    Samples s = silence(0.06);
    addNoise(s, 0, 0.012, 0.9, 3, 0.6, 0.0005, 0.01);
    addTone(s, 0, 0.04, 1800, 0.4, 0.001, 0.03);
    normalise(s, 0.8);
    return s;
}

Samples install(int variant) {
    // A ratchet: a run of sharp ticks, then a solid clunk.
    Samples s = silence(0.6);
    int ticks = 4 + variant * 2;
    for (int i = 0; i < ticks; ++i)
        addNoise(s, i * 0.045, 0.02, 0.7, static_cast<std::uint32_t>(10 + i + variant * 7), 0.5,
                 0.001, 0.015);
    double end = ticks * 0.045;
    addTone(s, end, 0.18, 90 + variant * 15, 0.8, 0.002, 0.15);
    addNoise(s, end, 0.08, 0.5, 99, 0.15, 0.001, 0.06);
    normalise(s, 0.8);
    return s;
}

Samples cashRegister() {
    Samples s = silence(0.9);
    addNoise(s, 0, 0.12, 0.6, 21, 0.3, 0.001, 0.08);  // the drawer
    for (double f : {2093.0, 2637.0, 3136.0})
        addTone(s, 0.1, 0.75, f, 0.3, 0.002, 0.6);  // the bell
    normalise(s, 0.8);
    return s;
}

Samples backfire() {
    Samples s = silence(0.35);
    addNoise(s, 0, 0.3, 1.0, 31, 0.25, 0.001, 0.25);
    addTone(s, 0, 0.2, 60, 0.9, 0.001, 0.18);
    normalise(s, 0.9);
    return s;
}

Samples treeLight() {
    Samples s = silence(0.3);
    addTone(s, 0, 0.25, 880, 0.6, 0.005, 0.05);
    addTone(s, 0, 0.25, 1760, 0.2, 0.005, 0.05);
    normalise(s, 0.7);
    return s;
}

Samples shiftSound() {
    Samples s = silence(0.25);
    addNoise(s, 0, 0.05, 0.8, 41, 0.4, 0.001, 0.04);
    addTone(s, 0.01, 0.18, 140, 0.7, 0.002, 0.15);
    normalise(s, 0.8);
    return s;
}

Samples turboSpool() {
    // A whistle that climbs as the turbine comes up to speed.
    const double seconds = 1.6;
    Samples s = silence(seconds);
    double phase = 0;
    std::uint32_t st = 77;
    for (std::size_t i = 0; i < s.size(); ++i) {
        double t = static_cast<double>(i) / SAMPLE_RATE;
        double f = 900 + 2600 * std::min(1.0, t / 1.2);
        phase += 2 * kPi * f / SAMPLE_RATE;
        st ^= st << 13, st ^= st >> 17, st ^= st << 5;
        double hiss = ((st >> 8) / 16777216.0 - 0.5) * 0.3;
        double env = std::min(1.0, t / 0.3) * std::min(1.0, (seconds - t) / 0.2);
        s[i] = static_cast<float>(env * (0.5 * std::sin(phase) + hiss));
    }
    normalise(s, 0.6);
    return s;
}

Samples turboDown() {
    Samples s = silence(0.9);
    addNoise(s, 0, 0.8, 0.9, 55, 0.8, 0.01, 0.6);  // the blow-off
    double phase = 0;
    for (std::size_t i = 0; i < s.size(); ++i) {
        double t = static_cast<double>(i) / SAMPLE_RATE;
        phase += 2 * kPi * (3200 - 2400 * std::min(1.0, t / 0.8)) / SAMPLE_RATE;
        s[i] += static_cast<float>(0.25 * std::max(0.0, 1 - t / 0.8) * std::sin(phase));
    }
    normalise(s, 0.6);
    return s;
}

Samples tireStop() {
    Samples s = silence(0.7);
    double phase = 0;
    std::uint32_t st = 61;
    for (std::size_t i = 0; i < s.size(); ++i) {
        double t = static_cast<double>(i) / SAMPLE_RATE;
        phase += 2 * kPi * (1400 + 200 * std::sin(t * 40)) / SAMPLE_RATE;
        st ^= st << 13, st ^= st >> 17, st ^= st << 5;
        double n = ((st >> 8) / 16777216.0 - 0.5);
        double env = std::min(1.0, t / 0.02) * std::max(0.0, 1 - t / 0.7);
        s[i] = static_cast<float>(env * (0.4 * std::sin(phase) + 0.5 * n));
    }
    normalise(s, 0.7);
    return s;
}

// Tyres spinning on dirt: a rough squeal over a hiss, looped while the
// wheels slip, so it holds one level with no fade at either end.
Samples tireSpin() {
    const double seconds = 1.0;
    Samples s = silence(seconds);
    double phase = 0;
    std::uint32_t st = 83;
    double low = 0;
    for (std::size_t i = 0; i < s.size(); ++i) {
        double t = static_cast<double>(i) / SAMPLE_RATE;
        // A whole number of wobbles a second, so the loop joins up.
        phase += 2 * kPi * (900 + 120 * std::sin(2 * kPi * 7 * t)) / SAMPLE_RATE;
        st ^= st << 13, st ^= st >> 17, st ^= st << 5;
        double n = ((st >> 8) / 16777216.0 - 0.5);
        low += 0.08 * (n - low);  // the dirt's rumble under the squeal
        double grit = 0.6 + 0.4 * std::sin(2 * kPi * 23 * t);
        s[i] = static_cast<float>(0.3 * std::sin(phase) * grit + 0.35 * n + 1.6 * low);
    }
    normalise(s, 0.6);
    return s;
}

// The stop: a short two-tone air horn.
Samples stopHorn() {
    Samples s = silence(0.75);
    for (double f : {311.0, 370.0}) {
        addTone(s, 0, 0.6, f, 0.5, 0.02, 0.12);
        addTone(s, 0, 0.6, f * 2, 0.22, 0.02, 0.12);
        addTone(s, 0, 0.6, f * 3, 0.1, 0.02, 0.12);
    }
    normalise(s, 0.8);
    return s;
}

// A full pull: a rising fanfare over a crowd's roar.
Samples fullPull() {
    Samples s = silence(1.8);
    addNoise(s, 0, 1.7, 0.5, 91, 0.5, 0.3, 0.8);
    const double notes[] = {523.25, 659.25, 783.99, 1046.5};
    for (int i = 0; i < 4; ++i) {
        const double at = i * 0.14;
        const double len = i == 3 ? 1.0 : 0.3;
        addTone(s, at, len, notes[i], 0.6, 0.01, 0.2);
        addTone(s, at, len, notes[i] * 2, 0.2, 0.01, 0.2);
    }
    normalise(s, 0.85);
    return s;
}

Samples nitrous() {
    Samples s = silence(1.2);
    addNoise(s, 0, 1.2, 1.0, 71, 0.9, 0.02, 0.3);
    normalise(s, 0.7);
    return s;
}
}  // namespace

Samples synthesiseSound(const std::string& name) {
    if (name == "sound/MenuMusic.ogg") return menuMusic();
    if (name == "sound/click.ogg") return click();
    if (name == "sound/install_1.ogg") return install(1);
    if (name == "sound/install_2.ogg") return install(2);
    if (name == "sound/install_3.ogg") return install(3);
    if (name == "sound/cash_register.ogg") return cashRegister();
    if (name == "sound/car1_1500rpm.ogg") return engineLoop(1500, 2.0, 1500);
    if (name == "sound/car1_3000rpm.ogg") return engineLoop(3000, 2.0, 3000);
    if (name == "sound/car1_6000rpm_2.ogg") return engineLoop(6000, 2.0, 6000);
    if (name == "sound/EngineBackFire.ogg") return backfire();
    if (name == "sound/TreeLight.ogg") return treeLight();
    if (name == "sound/shift_sound.ogg") return shiftSound();
    if (name == "sound/Turbo.ogg") return turboSpool();
    if (name == "sound/TurboDown.ogg") return turboDown();
    if (name == "sound/TireStop.ogg") return tireStop();
    if (name == "sound/Nitrous.ogg") return nitrous();
    if (name == "sound/TireSpin.ogg") return tireSpin();
    if (name == "sound/StopHorn.ogg") return stopHorn();
    if (name == "sound/FullPull.ogg") return fullPull();
    // A sound we have no recipe for: a short neutral blip, never silence.
    Samples s = silence(0.15);
    addTone(s, 0, 0.12, 660, 0.5, 0.005, 0.08);
    return s;
}

}  // namespace assetgen
