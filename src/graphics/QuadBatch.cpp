#include "graphics/QuadBatch.h"

#include <GL/glew.h>


#include "graphics/VertexBufferLayout.h"

namespace tork {

void QuadBatch::init() {
    vertexArray.create();
    vertexBuffer = VertexBuffer(nullptr, BUFFER_BYTES, GL_DYNAMIC_DRAW);

    VertexBufferLayout layout;
    layout.addFloat(4); // x, y, z, w
    layout.addFloat(2); // u, v
    layout.addFloat(1); // alpha
    layout.addFloat(3); // r, g, b
    vertexArray.addBuffer(vertexBuffer, layout);

    std::vector<unsigned> indices(MAX_INDICES);
    for (unsigned quad = 0; quad < static_cast<unsigned>(MAX_QUADS); ++quad) {
        const unsigned first = quad * 4;
        unsigned* out = &indices[quad * 6];
        out[0] = first;
        out[1] = first + 1;
        out[2] = first + 2;
        out[3] = first + 2;
        out[4] = first + 3;
        out[5] = first;
    }
    indexBuffer = IndexBuffer(indices.data(), MAX_INDICES);
    indexBuffer.unbind();
    initialised = true;
}

bool QuadBatch::begin() {
    // A buffer left mapped could never be mapped again.
    if (cursor) end();
    // The count always describes the vertices of the current mapping.
    indexCount = 0;
    if (!initialised) {
        if (staging.empty()) staging.resize(MAX_VERTICES);
        mappedStart = cursor = staging.data();
        return true;
    }
    void* mapped = vertexBuffer.mapForWriting(BUFFER_BYTES, "Quad batch", "passes are skipped while it fails");
    if (!mapped) {
        mappedStart = cursor = nullptr;
        return false;
    }
    mappedStart = cursor = static_cast<QuadVertex*>(mapped);
    return true;
}

void QuadBatch::end() {
    const bool wasMapped = cursor != nullptr;
    mappedStart = cursor = nullptr;
    if (!initialised) return;
    if (wasMapped) {
        vertexBuffer.bind();
        if (glUnmapBuffer(GL_ARRAY_BUFFER) == GL_FALSE) indexCount = 0;
    }
    vertexBuffer.unbind();
}

void QuadBatch::flush() {
    if (recording) draws.push_back({textureId, shaderId, indexCount});
    if (initialised) {
        glUseProgram(shaderId);
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, textureId);
        vertexArray.bind();
        indexBuffer.bind();
        glDrawElements(GL_TRIANGLES, indexCount, GL_UNSIGNED_INT, nullptr);
        indexBuffer.unbind();
        vertexArray.unbind();
    }
    indexCount = 0;
}

bool QuadBatch::hasRoomForQuad() const {
    return cursor != nullptr && cursor - mappedStart + 4 <= MAX_VERTICES;
}

void QuadBatch::submit(const QuadMesh* quad) {
    if (!quad || !cursor) return;
    if (quad->textureId != textureId || quad->shaderId != shaderId) {
        end();
        flush();
        if (!begin()) return;
        textureId = quad->textureId;
        shaderId = quad->shaderId;
    } else if (!hasRoomForQuad()) {
        end();
        flush();
        if (!begin()) return;
    }
    for (const QuadVertex& vertex : quad->vertices)
        *cursor++ = vertex;
    indexCount += 6;
}

} // namespace tork
