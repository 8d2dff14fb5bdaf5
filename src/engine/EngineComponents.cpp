// Registers the engine's own component types with their template fields.
#include "engine/Camera.h"
#include "engine/ComponentFields.h"

namespace hearth::engine {

void RegisterEngineComponents() {
    static bool done = false;
    if (done) return;
    done = true;
    ComponentRegistry::Register<Camera>("Camera", {
        fields::Member("orthographicSize", &Camera::orthographicSize),
        fields::Member("backgroundColor", &Camera::backgroundColor),
        fields::Member("depth", &Camera::depth),
    });
}

} // namespace hearth::engine
