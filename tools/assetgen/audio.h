#pragma once

// Synthesised sounds and their Ogg Vorbis encoding. Samples are mono floats
// in [-1, 1] at SAMPLE_RATE.

#include <cstdint>
#include <string>
#include <vector>

namespace assetgen {

inline constexpr int SAMPLE_RATE = 22050;

using Samples = std::vector<float>;

// Writes an Ogg Vorbis file; the stream serial is fixed so the bytes repeat.
bool writeOgg(const std::string& path, const Samples& samples, double quality = 0.3);

// Building blocks.
Samples silence(double seconds);
void addTone(Samples& s, double start, double seconds, double freqHz, double amplitude,
             double attack = 0.005, double release = 0.05);
void addNoise(Samples& s, double start, double seconds, double amplitude, std::uint32_t seed,
              double lowpass = 1.0, double attack = 0.002, double release = 0.05);
void normalise(Samples& s, double peak = 0.9);
void fadeEdges(Samples& s, double seconds);

// A diesel engine loop at a given rpm: firing pulses through a resonant body,
// exactly a whole number of cycles long so it loops without a click.
Samples engineLoop(double rpm, double seconds, std::uint32_t seed);

}  // namespace assetgen
