/*
 * Builds sounds by summing tones and filtered noise into a growing mono buffer, levels them, and
 * encodes the result as Ogg Vorbis. The add functions mix into what is already there without
 * clipping, so normalise belongs after the last layer. Random values come from a state seeded by
 * the caller, so equal arguments repeat the same samples. writeOgg takes the finished buffer and
 * drives libvorbis and libogg from the headers to the end of the stream.
 */
#include "audio.h"

#include <vorbis/vorbisenc.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace assetgen {

namespace {
constexpr double kPi = 3.14159265358979323846;

// Xorshift step that advances the caller's state in place. Zero would map to zero for ever, which
// is why callers replace a zero seed.
std::uint32_t nextRand(std::uint32_t& s) {
    s ^= s << 13;
    s ^= s >> 17;
    s ^= s << 5;
    return s;
}
// Uses the upper 24 bits: 0 gives -1 and 16777215 gives just under 1.
double randSigned(std::uint32_t& s) {
    return (nextRand(s) >> 8) * (2.0 / 16777216.0) - 1.0;
}

// Product of a rising and a falling ramp. With length 0.1, attack 0.005 and release 0.05, t =
// 0.0025 gives 0.5 and so does t = 0.075. A zero attack or release means a hard edge and skips the
// division.
double envelope(double t, double length, double attack, double release) {
    if (t < 0 || t > length) return 0;
    double a = attack > 0 ? std::min(1.0, t / attack) : 1.0;
    double r = release > 0 ? std::min(1.0, (length - t) / release) : 1.0;
    return a * r;
}
}  // namespace

Samples silence(double seconds) {
    return Samples(static_cast<std::size_t>(std::max(0.0, seconds) * SAMPLE_RATE), 0.0f);
}

void addTone(Samples& s, double start, double seconds, double f, double amp, double attack,
             double release) {
    std::size_t i0 = static_cast<std::size_t>(start * SAMPLE_RATE);
    std::size_t n = static_cast<std::size_t>(seconds * SAMPLE_RATE);
    // Grows the buffer with silence and never shortens it, so a sound may start past the current
    // end.
    if (s.size() < i0 + n) s.resize(i0 + n, 0.0f);
    for (std::size_t i = 0; i < n; ++i) {
        double t = static_cast<double>(i) / SAMPLE_RATE;
        s[i0 + i] += static_cast<float>(amp * envelope(t, seconds, attack, release) *
                                        std::sin(2 * kPi * f * t));
    }
}

void addNoise(Samples& s, double start, double seconds, double amp, std::uint32_t seed,
              double lowpass, double attack, double release) {
    std::size_t i0 = static_cast<std::size_t>(start * SAMPLE_RATE);
    std::size_t n = static_cast<std::size_t>(seconds * SAMPLE_RATE);
    if (s.size() < i0 + n) s.resize(i0 + n, 0.0f);
    std::uint32_t state = seed ? seed : 7;
    double y = 0;
    for (std::size_t i = 0; i < n; ++i) {
        double t = static_cast<double>(i) / SAMPLE_RATE;
        // One-pole low-pass: y moves part of the way towards each new random value. A lowpass of 1
        // passes the noise unchanged and smaller values dull it; the clamp keeps y from freezing
        // at 0 or overshooting above 1.
        y += (randSigned(state) - y) * std::clamp(lowpass, 0.001, 1.0);
        s[i0 + i] += static_cast<float>(amp * envelope(t, seconds, attack, release) * y);
    }
}

void normalise(Samples& s, double peak) {
    float m = 0;
    for (float v : s) m = std::max(m, std::abs(v));
    // Silence has no peak to scale by, and dividing by it would fail.
    if (m <= 0) return;
    float k = static_cast<float>(peak / m);
    for (float& v : s) v *= k;
}

void fadeEdges(Samples& s, double seconds) {
    // Capped at half the length so the two ramps cannot overlap; the outermost samples become 0.
    std::size_t n = std::min(s.size() / 2, static_cast<std::size_t>(seconds * SAMPLE_RATE));
    for (std::size_t i = 0; i < n; ++i) {
        float k = static_cast<float>(i) / static_cast<float>(n);
        s[i] *= k;
        s[s.size() - 1 - i] *= k;
    }
}

Samples engineLoop(double rpm, double seconds, std::uint32_t seed) {
    // A six-cylinder four-stroke fires three times per revolution.
    double firingHz = rpm / 60.0 * 3.0;
    // Whole firings fix the length: 600 rpm fires at 30 Hz, so a request for 1.01 s becomes 30
    // cycles and 22050 samples. Very short requests still get one cycle.
    int cycles = std::max(1, static_cast<int>(std::lround(seconds * firingHz)));
    std::size_t n = static_cast<std::size_t>(std::lround(cycles / firingHz * SAMPLE_RATE));
    Samples s(n, 0.0f);
    std::uint32_t state = seed ? seed : 11;
    // One strength between 0.85 and 1.15 per firing, so successive knocks differ while a given
    // seed repeats them.
    std::vector<double> jitter(static_cast<std::size_t>(cycles));
    for (double& j : jitter) j = 0.85 + 0.3 * ((nextRand(state) >> 8) / 16777216.0);
    for (std::size_t i = 0; i < n; ++i) {
        double t = static_cast<double>(i) / SAMPLE_RATE;
        double phase = t * firingHz;
        int cycle = static_cast<int>(phase) % cycles;
        double p = phase - std::floor(phase);
        // Each firing: a sharp knock that rings down.
        double pulse = std::exp(-p * 9.0) * jitter[static_cast<std::size_t>(cycle)];
        double body = std::sin(2 * kPi * firingHz * t) * 0.55 +
                      std::sin(2 * kPi * firingHz * 2 * t + 0.6) * 0.25 +
                      std::sin(2 * kPi * firingHz * 0.5 * t) * 0.35;
        // Scaled by pulse, so the noise dies away together with each knock.
        double rasp = randSigned(state) * 0.25 * pulse;
        s[i] = static_cast<float>(pulse * body + rasp);
    }
    normalise(s, 0.8);
    return s;
}

bool writeOgg(const std::string& path, const Samples& samples, double quality) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    vorbis_info vi;
    vorbis_info_init(&vi);
    if (vorbis_encode_init_vbr(&vi, 1, SAMPLE_RATE, static_cast<float>(quality)) != 0) {
        std::fclose(f);
        return false;
    }
    vorbis_comment vc;
    vorbis_comment_init(&vc);
    vorbis_comment_add_tag(&vc, "ENCODER", "tillgrove-assetgen");
    vorbis_dsp_state vd;
    vorbis_block vb;
    vorbis_analysis_init(&vd, &vi);
    vorbis_block_init(&vd, &vb);
    ogg_stream_state os;
    ogg_stream_init(&os, 0x54474c56);  // fixed serial: deterministic bytes
    ogg_packet header, headerComm, headerCode;
    vorbis_analysis_headerout(&vd, &vc, &header, &headerComm, &headerCode);
    ogg_stream_packetin(&os, &header);
    ogg_stream_packetin(&os, &headerComm);
    ogg_stream_packetin(&os, &headerCode);
    ogg_page og;
    // Vorbis audio must start on a fresh page, so the header pages are forced out even when not
    // full.
    while (ogg_stream_flush(&os, &og) != 0) {
        std::fwrite(og.header, 1, static_cast<std::size_t>(og.header_len), f);
        std::fwrite(og.body, 1, static_cast<std::size_t>(og.body_len), f);
    }
    std::size_t pos = 0;
    const std::size_t chunk = 1024;
    bool eos = false;
    while (!eos) {
        // Reaches 0 once the samples are used up; the zero-length write below then tells the
        // encoder that the input has ended.
        std::size_t count = std::min(chunk, samples.size() - pos);
        if (count == 0) {
            vorbis_analysis_wrote(&vd, 0);
        } else {
            float** buffer = vorbis_analysis_buffer(&vd, static_cast<int>(count));
            for (std::size_t i = 0; i < count; ++i) buffer[0][i] = samples[pos + i];
            vorbis_analysis_wrote(&vd, static_cast<int>(count));
            pos += count;
        }
        while (vorbis_analysis_blockout(&vd, &vb) == 1) {
            vorbis_analysis(&vb, nullptr);
            vorbis_bitrate_addblock(&vb);
            ogg_packet op;
            while (vorbis_bitrate_flushpacket(&vd, &op)) {
                ogg_stream_packetin(&os, &op);
                while (!eos && ogg_stream_pageout(&os, &og) != 0) {
                    std::fwrite(og.header, 1, static_cast<std::size_t>(og.header_len), f);
                    std::fwrite(og.body, 1, static_cast<std::size_t>(og.body_len), f);
                    if (ogg_page_eos(&og)) eos = true;
                }
            }
        }
        if (count == 0 && !eos) {
            // Flush whatever is left.
            while (ogg_stream_flush(&os, &og) != 0) {
                std::fwrite(og.header, 1, static_cast<std::size_t>(og.header_len), f);
                std::fwrite(og.body, 1, static_cast<std::size_t>(og.body_len), f);
            }
            eos = true;
        }
    }
    // Torn down from the dependent parts to what they rest on: the block uses vd, which uses vi.
    // Pages and packets point into library storage and are not freed here.
    ogg_stream_clear(&os);
    vorbis_block_clear(&vb);
    vorbis_dsp_clear(&vd);
    vorbis_comment_clear(&vc);
    vorbis_info_clear(&vi);
    return std::fclose(f) == 0;
}

}  // namespace assetgen
