// The sound loader: any bytes as an Ogg Vorbis file, decoded whole as an
// effect and streamed (and rewound) as music. Checksums are left out so
// mutated files reach stb_vorbis and not only the checksum test.

#include <cstddef>
#include <cstdint>

#include "al/sound_decode.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string why;
    tg::decodeSound(data, size, &why, false);
    if (auto stream = tg::SoundStream::open(data, size, &why, false)) {
        short pcm[2 * 1024];
        for (int i = 0; i < 16 && stream->read(pcm, 1024) > 0; ++i) {
        }
        if (stream->rewind()) stream->read(pcm, 1024);
    }
    return 0;
}
