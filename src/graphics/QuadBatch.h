// Draws textured, coloured quads: one mapped vertex buffer is filled quad by quad and drawn
// with one indexed draw call per run of quads sharing a texture and a shader program.
// Before init() it works headless: vertices go to a buffer in memory and no GL call is made,
// so what would be drawn can be checked without a context.
#pragma once

#include <vector>

#include "graphics/IndexBuffer.h"
#include "graphics/QuadMesh.h"
#include "graphics/VertexArray.h"
#include "graphics/VertexBuffer.h"

namespace tork {

class QuadBatch {
public:
    static constexpr int MAX_QUADS = 2000;
    static constexpr int MAX_VERTICES = MAX_QUADS * 4;
    static constexpr int MAX_INDICES = MAX_QUADS * 6;
    static constexpr unsigned BUFFER_BYTES = MAX_VERTICES * sizeof(QuadVertex);

    // One flush: the run's texture and program and the number of indices it drew.
    struct Draw {
        unsigned textureId = 0;
        unsigned shaderId = 0;
        int indexCount = 0;
    };

    QuadBatch() = default;
    QuadBatch(const QuadBatch&) = delete;
    QuadBatch& operator=(const QuadBatch&) = delete;

    // Creates the vertex array, the 320000-byte vertex buffer and the fixed index buffer.
    // Needs a current GL context.
    void init();
    bool isInitialised() const { return initialised; }

    // Maps the vertex buffer write-only; writing starts at its beginning. False, with one
    // line on the error stream, when the mapping fails: nothing may be written then.
    bool begin();
    // Unmaps the vertex buffer and leaves GL_ARRAY_BUFFER unbound. When the driver reports
    // the mapped data lost, the run written since begin is dropped.
    void end();
    // Draws the indices counted since the last begin with the current texture and program,
    // then counts from 0 again. The buffer must be unmapped.
    void flush();
    // Appends one quad, first closing the current run when its texture or program differs;
    // a full buffer is drawn and mapped again, so nothing is written past its end.
    void submit(const QuadMesh* quad);

    // For callers that write vertices themselves: the place of the next vertex, which the
    // caller advances by one per vertex written (null while nothing is mapped).
    QuadVertex*& getVertexCursor() { return cursor; }
    void addIndexCount(int count) { indexCount += count; }
    // Whether one more quad fits before the buffer must be drawn and mapped again.
    bool hasRoomForQuad() const;
    bool isMapped() const { return cursor != nullptr; }
    int getIndexCount() const { return indexCount; }

    unsigned getTextureId() const { return textureId; }
    unsigned getShaderId() const { return shaderId; }
    void setTextureId(unsigned id) { textureId = id; }
    void setShaderId(unsigned id) { shaderId = id; }

    // Keeps a list of every flush until cleared, for tests and benchmarks.
    void setRecording(bool on) { recording = on; }
    const std::vector<Draw>& getDraws() const { return draws; }
    void clearDraws() { draws.clear(); }
    // The vertices written since the last begin in headless mode.
    const QuadVertex* getHeadlessVertices() const { return staging.data(); }

private:
    VertexArray vertexArray;
    IndexBuffer indexBuffer;
    VertexBuffer vertexBuffer;
    QuadVertex* cursor = nullptr;
    int indexCount = 0;
    unsigned textureId = 0;
    unsigned shaderId = 0;

    // Where the current mapping starts; cursor - mappedStart vertices are written.
    QuadVertex* mappedStart = nullptr;
    bool initialised = false;
    bool recording = false;
    std::vector<Draw> draws;
    std::vector<QuadVertex> staging; // headless stand-in for the mapped buffer
};

} // namespace tork
