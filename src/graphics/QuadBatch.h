// Draws textured, coloured quads: one mapped vertex buffer is filled quad by quad and drawn
// with one indexed draw call per run of quads sharing a texture and a shader program.
// A pass maps once, sized to its queue, and its runs are drawn after the unmap. Mappings
// follow one another through the buffer without waiting for earlier draws; only when the
// end is reached is the buffer's storage replaced.
// Before init() it works headless: vertices go to a buffer in memory and no GL call is made,
// so what would be drawn can be checked without a context.
#pragma once

#include <functional>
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

    // Maps room for quads quads (at most MAX_QUADS) write-only; the first run continues the
    // current texture and program. False, with one line on the error stream, when the
    // mapping fails: nothing may be written then.
    bool begin(int quads = MAX_QUADS);
    // Unmaps the vertex buffer and leaves GL_ARRAY_BUFFER unbound. When the driver reports
    // the mapped data lost, the runs written since begin are dropped.
    void end();
    // Draws every run written since the last begin, in order, one draw call each, then counts
    // from 0 again. The buffer must be unmapped.
    void flush();
    // Appends one quad. A quad whose texture or program differs from the current ones opens
    // a new run and makes them current; true then. A full mapping is drawn and mapped again,
    // so nothing is written past its end.
    bool submit(const QuadMesh* quad);
    // Called before each run opened by a quad is drawn, with that quad (for uniforms of its
    // own); none when empty.
    void setRunHook(std::function<void(const QuadMesh&)> hook) { runHook = std::move(hook); }

    // For callers that write vertices themselves: the place of the next vertex, which the
    // caller advances by one per vertex written (null while nothing is mapped), and the
    // indices the written quads add to the current run.
    QuadVertex*& getVertexCursor() { return cursor; }
    void addIndexCount(int count);
    // Whether one more quad fits before the buffer must be drawn and mapped again.
    bool hasRoomForQuad() const;
    bool isMapped() const { return cursor != nullptr; }
    int getIndexCount() const { return indexCount; }

    unsigned getTextureId() const { return textureId; }
    unsigned getShaderId() const { return shaderId; }
    // Plain access: a change made while mapped applies to the quads written after it.
    void setTextureId(unsigned id);
    void setShaderId(unsigned id);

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

    // One run of the current mapping: its quads' indices start at firstIndex.
    struct Run {
        unsigned textureId = 0;
        unsigned shaderId = 0;
        int firstIndex = 0;
        int indexCount = 0;
        const QuadMesh* opener = nullptr;
    };
    Run& currentRun();

    // Where the current mapping starts; cursor - mappedStart vertices are written.
    QuadVertex* mappedStart = nullptr;
    int mappedQuads = 0;   // room of the current mapping
    int pendingQuads = 0;  // quads the pass announced and has not written yet
    int ringQuad = 0;      // the buffer's first quad not yet handed to a draw since its storage was replaced
    int mappingQuad = 0;   // the buffer quad where the current mapping starts
    std::vector<Run> runs; // of the current mapping, in order
    std::function<void(const QuadMesh&)> runHook;
    bool initialised = false;
    bool recording = false;
    std::vector<Draw> draws;
    std::vector<QuadVertex> staging; // headless stand-in for the mapped buffer
};

} // namespace tork
