// Draws coloured line segments (debug outlines and lines) from one mapped vertex buffer.
// Before init() it works headless, like the quad batch: vertices go to memory, no GL call.
#pragma once

#include <vector>

#include "core/Vector2D.h"
#include "graphics/Color.h"
#include "graphics/VertexArray.h"
#include "graphics/VertexBuffer.h"

namespace tork {

class BoxShape;

// 24 bytes: position (attribute 0), colour (attribute 1).
struct LineVertex {
    float x = 0.0f, y = 0.0f;
    float r = 0.0f, g = 0.0f, b = 0.0f, a = 1.0f;
};
static_assert(sizeof(LineVertex) == 24, "the line batch's layout is six floats");

class LineBatch {
public:
    static constexpr unsigned BUFFER_BYTES = 32000;
    static constexpr int MAX_VERTICES = BUFFER_BYTES / sizeof(LineVertex); // 1333

    // One flush: the program and the number of vertices drawn.
    struct Draw {
        unsigned shaderId = 0;
        int vertexCount = 0;
    };

    LineBatch() = default;
    LineBatch(const LineBatch&) = delete;
    LineBatch& operator=(const LineBatch&) = delete;

    // Creates the vertex array and the vertex buffer. Needs a current GL context.
    void init();
    bool isInitialised() const { return initialised; }

    // Maps the buffer write-only from its start; false, with one line, when that fails.
    bool begin();
    // Unmaps the buffer and leaves GL_ARRAY_BUFFER unbound.
    void end();
    // Draws the vertices written since the last begin as GL_LINES with the program set by
    // setShaderId, then counts from 0 again. The buffer must be unmapped.
    void flush();

    // The four edges of the box: corners 0-1, 1-2, 2-3, 3-0, eight vertices.
    void addBoxShapeOutline(const BoxShape* shape, const Color& color);
    // The first *count points, one vertex each; points 0-1, 2-3, ... form the segments.
    void addLines(const Vector2D::Vector2D* points, const int* count, const Color& color);

    int getVertexCount() const { return vertexCount; }
    unsigned getShaderId() const { return shaderId; }
    void setShaderId(unsigned id) { shaderId = id; }

    void setRecording(bool on) { recording = on; }
    const std::vector<Draw>& getDraws() const { return draws; }
    void clearDraws() { draws.clear(); }

private:
    // Draws what is written and maps again when n more vertices would not fit, so outlines and
    // segments are never split across two draws and nothing is written past the buffer.
    bool makeRoom(int n);
    void write(float x, float y, const Color& color);

    VertexArray vertexArray;
    VertexBuffer vertexBuffer;
    LineVertex* cursor = nullptr;
    int vertexCount = 0;
    unsigned shaderId = 0;

    bool initialised = false;
    bool recording = false;
    std::vector<Draw> draws;
    std::vector<LineVertex> staging; // headless stand-in for the mapped buffer
};

} // namespace tork
