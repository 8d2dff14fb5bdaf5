#pragma once
// PNG (and JPEG) decoding into textures, over stb_image. The decoder is private to the engine
// (its symbols are static), so other parts that need stb keep their own copy without clashes.
// Any thread: each call is independent.
#include <memory>
#include <string>
#include <string_view>

namespace hearth::engine {

class Texture;

// The decoded image as an RGBA8 texture, rows flipped so that row 0 is the bottom row; null with
// `error` set when the bytes are not an image stb_image reads.
std::shared_ptr<Texture> DecodeTexture(std::string_view bytes, bool readable, std::string* error = nullptr);
// Width and height from the image header alone; false when the bytes are not a readable image.
bool ReadImageSize(std::string_view bytes, int* width, int* height);

}  // namespace hearth::engine
