// A Renderer's quad: four corners laid out as the quad batch copies them into its vertex
// buffer, plus the texture, program, layer, size, colour and water values it is drawn with.
#pragma once

#include <array>

#include "core/Vector3D.h"

namespace tork {

// One corner; 40 bytes, the vertex layout of the quad batch.
struct QuadVertex {
    float x = 0.0f, y = 0.0f, z = 1.0f, w = 1.0f;
    float u = 0.0f, v = 0.0f;
    float alpha = 1.0f;
    float r = 1.0f, g = 1.0f, b = 1.0f;
};
static_assert(sizeof(QuadVertex) == 40, "the quad batch copies vertices as 40-byte records");

class QuadMesh {
public:
    QuadMesh() : QuadMesh(0, 0, 0.0f, 0.0f) {}
    // White, opaque, centred on the origin; texture coordinates span the whole texture.
    QuadMesh(unsigned textureId, unsigned shaderId, float width, float height);

    // Places the corners around p: the quad is scaled about its centre, then turned about it
    // by rotation radians. Only positions change.
    void updateVertices(const Vec3& p, float rotation, float scaleX, float scaleY);
    // The size, colour and transparency fields of the inspector (src/editor/RendererPanel.cpp).
    void drawInspector();

    // Bottom-left, bottom-right, top-right, top-left.
    std::array<QuadVertex, 4> vertices{};
    unsigned textureId = 0; // 0: no texture
    unsigned shaderId = 0;
    int layer = 0; // drawing layer; "depth" in files
    float width = 0.0f;
    float height = 0.0f;
    // The colour and transparency last set for the whole quad; each vertex carries its own.
    float alpha = 1.0f;
    float r = 1.0f;
    float g = 1.0f;
    float b = 1.0f;
    // Wave parameters of the water program, uploaded when this quad is drawn with it.
    float waterAmplitude = 0.009f;
    float waterFrequency = 30.0f;
    float waterHeight = 0.1f;
    float waterNoise = 0.45f;
    float waterSpeed = 1.0f;

private:
    // The angle of the last corners and its cosine and sine.
    float turnAngle = 0.0f;
    float turnCos = 1.0f;
    float turnSin = 0.0f;
};

} // namespace tork
