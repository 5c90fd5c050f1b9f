// PNG writing for screenshots; the one place stb_image_write is compiled.
#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_IMAGE_WRITE_STATIC
#include <stb/stb_image_write.h>

#include "platform/render/FrameRenderer.h"

namespace rg {

// The size check comes first because stb reads height rows of width * 4 bytes, top row first: a 2
// x 2 picture needs 16 bytes. A longer buffer is accepted, and `error` is written only on failure.
bool WritePng(const std::string& file, int width, int height, const std::vector<uint8_t>& rgba, std::string& error) {
    if (width <= 0 || height <= 0 || rgba.size() < static_cast<size_t>(width) * static_cast<size_t>(height) * 4) {
        error = "no picture to write";
        return false;
    }
    if (!stbi_write_png(file.c_str(), width, height, 4, rgba.data(), width * 4)) {
        error = "cannot write " + file;
        return false;
    }
    return true;
}

}  // namespace rg
