// The model loader: any bytes as OBJ text, as the renderer reads every model.

#include <cstddef>
#include <cstdint>
#include <string>

#include "gl/obj_model.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string why;
    if (auto model = tg::parseObj(std::string(reinterpret_cast<const char*>(data), size), &why))
        model->nodeCentres("Bulb");
    return 0;
}
