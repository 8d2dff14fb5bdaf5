#pragma once
// PNG files made in the test, with stb_image_write (a private copy: include from one source file
// of a test binary). Pixels are given from the top row down, as PNG stores them.
#include <cstdint>
#include <string>
#include <vector>

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#endif
#include <stb/stb_image_write.h>
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

namespace hearth::test {

struct Rgba {
    std::uint8_t r, g, b, a;
};

// A width × height PNG whose pixel (x, y from the top) is `pixel(x, y)`.
template <class Fn>
std::string MakePng(int width, int height, Fn pixel) {
    std::vector<std::uint8_t> rgba(static_cast<std::size_t>(width) * height * 4);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            Rgba p = pixel(x, y);
            std::uint8_t* at = &rgba[(static_cast<std::size_t>(y) * width + x) * 4];
            at[0] = p.r, at[1] = p.g, at[2] = p.b, at[3] = p.a;
        }
    std::string out;
    stbi_write_png_to_func([](void* context, void* data,
                              int size) { static_cast<std::string*>(context)->append(static_cast<char*>(data), size); },
                           &out, width, height, 4, rgba.data(), width * 4);
    return out;
}

inline std::string MakePng(int width, int height, Rgba fill = {255, 255, 255, 255}) {
    return MakePng(width, height, [fill](int, int) { return fill; });
}

}  // namespace hearth::test
