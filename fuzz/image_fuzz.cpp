// The texture loader: any bytes as a PNG or JPEG file. Checksums are left
// out so mutated files reach stb_image and not only the checksum test.

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "gl/image_check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string why;
    if (auto image = tg::decodeImage(data, size, &why, false))
        if (image->rgba.size() != static_cast<std::size_t>(image->width) * image->height * 4)
            std::abort();
    return 0;
}
