#pragma once
// A component that changes the mesh of the graphics on its node before they are drawn: shadows
// and outlines add copies of the triangles, gradients recolour vertices, typewriter and wave
// effects move or hide glyphs. The renderer builds each graphic's mesh every frame, then calls
// the enabled effects of the node in component order, each getting the previous one's output.
//
// The stream is a triangle list of UIVertex (see UIVertex.h); it may grow or shrink but must stay
// a whole number of triangles (a trailing partial triangle is dropped). A quad is 6 vertices:
// upper-left, upper-right, lower-right, then lower-right, lower-left, upper-left (split along the
// upper-left to lower-right diagonal, the split the software renderer draws fastest and
// texel-exact). A Text's stream holds one quad per character of its string ("\r" aside), in
// string order; characters with nothing to draw (spaces, line feeds, lines cut off by the rect)
// keep their place as empty quads, so quad i is always character i. Images give one quad, filled images the filled part of it.
//
// Effects that add copies (Shadow, Outline) append them after what they were given, so the
// glyph quads stay first and later effects still find quad i at character i. Such an effect
// answers true to AddsBeneath: the renderer then draws what it appended before (under) what
// it was given, once every effect has run.
//
// Owned by its node; main thread only (called from the render stage).
#include <vector>

#include "engine/Component.h"
#include "engine/UIVertex.h"

namespace hearth::engine {

class Graphic;

class MeshEffect : public Component {
public:
    virtual void ModifyMesh(const Graphic& graphic, std::vector<UIVertex>& stream) = 0;
    // True when the vertices this effect appends are drawn beneath the stream it was given.
    virtual bool AddsBeneath() const { return false; }
};

}  // namespace hearth::engine
