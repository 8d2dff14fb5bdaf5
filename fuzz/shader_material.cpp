// libFuzzer target for the two readers of drawing assets that come from outside (bundles): the
// shader file reader and the material document reader. Any input must give a shader/material
// or an error text, never a crash; what is accepted must hold together.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "engine/Material.h"
#include "engine/Shader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    using hearth::engine::Material;
    using hearth::engine::Shader;

    std::string error;
    if (auto shader = Shader::Parse("fuzz", text, &error)) {
        // Accepted: a fragment section, and sources the compiler can be given.
        if (shader->IsEmpty() || shader->CompilerFragmentSource().empty() || shader->CompilerVertexSource().empty())
            std::abort();
    } else if (error.empty()) {
        std::abort();
    }

    error.clear();
    if (auto material = Material::Parse("fuzz", text, nullptr, &error)) {
        Material copy = *material;  // copies are what effects change
        copy.SetFloat("_x", 1.0f);
        if (material->HasFloat("_x") != (material->Floats().count("_x") != 0)) std::abort();
    } else if (error.empty()) {
        std::abort();
    }
    return 0;
}
