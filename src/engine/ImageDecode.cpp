/*
 * Turns PNG or JPEG bytes held in memory into a texture through stb_image, whose code the defines
 * below compile into this translation unit. DecodeTexture decodes the pixels, turns the rows over
 * and fills a new texture, while ReadImageSize asks stb for the dimensions and decodes no pixels.
 */
#include "engine/ImageDecode.h"

#include <cstring>
#include <vector>

#include "engine/Texture.h"

#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STBI_ONLY_JPEG
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wsign-compare"
#endif
#include <stb/stb_image.h>
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

namespace hearth::engine {

std::shared_ptr<Texture> DecodeTexture(std::string_view bytes, bool readable, std::string* error) {
    int width = 0, height = 0, channels = 0;
    // Asking for 4 channels makes stb expand grey or RGB images to RGBA, so a row is width * 4
    // bytes; `channels` receives the file's own count and is not used.
    stbi_uc* pixels = stbi_load_from_memory(reinterpret_cast<const stbi_uc*>(bytes.data()),
                                            static_cast<int>(bytes.size()), &width, &height, &channels, 4);
    if (!pixels) {
        if (error) *error = std::string("not a readable image: ") + stbi_failure_reason();
        return nullptr;
    }
    // stb gives rows from the top; textures keep them from the bottom.
    std::vector<Color32> flipped(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    const std::size_t rowBytes = static_cast<std::size_t>(width) * 4;
    // For a height of 3, source row 0 goes to row 2, row 1 stays and row 2 goes to row 0.
    for (int y = 0; y < height; ++y)
        std::memcpy(&flipped[static_cast<std::size_t>(height - 1 - y) * width], pixels + y * rowBytes, rowBytes);
    stbi_image_free(pixels);
    auto texture = Texture::Create(width, height, true);
    texture->SetPixels32(flipped);
    texture->SetReadable(readable);
    return texture;
}

bool ReadImageSize(std::string_view bytes, int* width, int* height) {
    int channels = 0;
    return stbi_info_from_memory(reinterpret_cast<const stbi_uc*>(bytes.data()), static_cast<int>(bytes.size()), width,
                                 height, &channels) != 0;
}

}  // namespace hearth::engine
