#include "graphics/QuadBatch.h"

#include <GL/glew.h>

#include <cstdint>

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

bool QuadBatch::begin(int quads) {
    // A buffer left mapped could never be mapped again.
    if (cursor) end();
    // The count always describes the vertices of the current mapping.
    indexCount = 0;
    runs.clear();
    runs.push_back(Run{textureId, shaderId, 0, 0, nullptr});
    pendingQuads = quads;
    mappedQuads = quads < 1 ? 1 : (quads > MAX_QUADS ? MAX_QUADS : quads);
    if (!initialised) {
        if (staging.empty()) staging.resize(MAX_VERTICES);
        mappedStart = cursor = staging.data();
        return true;
    }
    // Mappings follow one another, so none waits for the draws of an earlier one; at the end
    // of the buffer its storage is replaced and writing starts again from its beginning.
    const bool replace = ringQuad + mappedQuads > MAX_QUADS;
    if (replace) ringQuad = 0;
    constexpr std::size_t quadBytes = 4 * sizeof(QuadVertex);
    void* mapped = vertexBuffer.mapRangeForWriting(static_cast<std::size_t>(ringQuad) * quadBytes,
                                                   static_cast<std::size_t>(mappedQuads) * quadBytes, replace,
                                                   "Quad batch", "passes are skipped while it fails");
    if (!mapped) {
        mappedStart = cursor = nullptr;
        return false;
    }
    mappingQuad = ringQuad;
    mappedStart = cursor = static_cast<QuadVertex*>(mapped);
    return true;
}

void QuadBatch::end() {
    const bool wasMapped = cursor != nullptr;
    const int written = wasMapped ? static_cast<int>(cursor - mappedStart) / 4 : 0;
    mappedStart = cursor = nullptr;
    if (!initialised) return;
    if (wasMapped) {
        ringQuad = mappingQuad + written;
        vertexBuffer.bind();
        if (glUnmapBuffer(GL_ARRAY_BUFFER) == GL_FALSE) {
            indexCount = 0;
            for (Run& run : runs)
                run.indexCount = 0;
        }
    }
    vertexBuffer.unbind();
}

void QuadBatch::flush() {
    if (runs.empty()) runs.push_back(Run{textureId, shaderId, 0, indexCount, nullptr});
    bool bound = false;
    for (const Run& run : runs) {
        if (recording) draws.push_back({run.textureId, run.shaderId, run.indexCount});
        if (run.opener && runHook) runHook(*run.opener);
        // A run without indices draws nothing: no state for the driver to validate.
        if (!initialised || run.indexCount == 0) continue;
        glUseProgram(run.shaderId);
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, run.textureId);
        // Bound once for all runs: each rebinding has the driver validate the vertex layout again.
        if (!bound) {
            vertexArray.bind();
            indexBuffer.bind();
            bound = true;
        }
        // Index k of the fixed index buffer names vertex 4 * (k / 6) + ..., so the run's
        // vertices are found from where its mapping starts in the buffer.
        glDrawElementsBaseVertex(
            GL_TRIANGLES, run.indexCount, GL_UNSIGNED_INT,
            reinterpret_cast<const void*>(static_cast<std::uintptr_t>(run.firstIndex) * sizeof(unsigned)),
            mappingQuad * 4);
    }
    // The index buffer stays this vertex array's own; only the vertex array is let go.
    if (bound) vertexArray.unbind();
    runs.clear();
    indexCount = 0;
}

QuadBatch::Run& QuadBatch::currentRun() {
    if (runs.empty()) runs.push_back(Run{textureId, shaderId, indexCount, 0, nullptr});
    return runs.back();
}

void QuadBatch::addIndexCount(int count) {
    currentRun().indexCount += count;
    indexCount += count;
}

void QuadBatch::setTextureId(unsigned id) {
    if (cursor && id != textureId) {
        if (currentRun().indexCount > 0) runs.push_back(Run{id, shaderId, indexCount, 0, nullptr});
        runs.back().textureId = id;
    }
    textureId = id;
}

void QuadBatch::setShaderId(unsigned id) {
    if (cursor && id != shaderId) {
        if (currentRun().indexCount > 0) runs.push_back(Run{textureId, id, indexCount, 0, nullptr});
        runs.back().shaderId = id;
    }
    shaderId = id;
}

bool QuadBatch::hasRoomForQuad() const {
    return cursor != nullptr && cursor - mappedStart + 4 <= static_cast<std::ptrdiff_t>(mappedQuads) * 4;
}

bool QuadBatch::submit(const QuadMesh* quad) {
    if (!quad || !cursor) return false;
    if (!hasRoomForQuad()) {
        end();
        flush();
        if (!begin(pendingQuads > 0 ? pendingQuads : MAX_QUADS)) return false;
    }
    bool opened = false;
    if (quad->textureId != textureId || quad->shaderId != shaderId) {
        textureId = quad->textureId;
        shaderId = quad->shaderId;
        runs.push_back(Run{textureId, shaderId, indexCount, 0, quad});
        opened = true;
    }
    const QuadVertex* from = quad->vertices.data();
    cursor[0] = from[0];
    cursor[1] = from[1];
    cursor[2] = from[2];
    cursor[3] = from[3];
    cursor += 4;
    indexCount += 6;
    runs.back().indexCount += 6;
    if (pendingQuads > 0) --pendingQuads;
    return opened;
}

} // namespace tork
