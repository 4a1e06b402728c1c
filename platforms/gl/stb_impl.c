/* The stb implementations, compiled once for every host that uses them. */
/* Only the two formats the pack uses: every other decoder stb carries is
   surface a damaged file could reach. */
#define STBI_ONLY_PNG
#define STBI_ONLY_JPEG
#define STB_IMAGE_IMPLEMENTATION
#define STBI_FAILURE_USERMSG
#include "stb_image.h"
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include "stb_image_write.h"
#define STB_IMAGE_RESIZE_IMPLEMENTATION
#include "stb_image_resize.h"
#define STB_TRUETYPE_IMPLEMENTATION
#include "stb_truetype.h"
/* stb_vorbis casts pow() of a codebook's sizes to int unchecked, which a
   damaged setup header takes past the int range (undefined; a trap in
   WebAssembly). Its only floor() calls are those casts: clamp them there. */
#include <math.h>
static double tg_floor_in_int_range(double x) {
    x = floor(x);
    if (x != x) return 0;
    return x > 2147483647.0 ? 2147483647.0 : x < -2147483648.0 ? -2147483648.0 : x;
}
#define floor(x) tg_floor_in_int_range(x)
#include "stb_vorbis.h"
#undef floor
