/*
 * Collects coloured line vertices between begin and end, into the mapped GL vertex buffer after
 * init or into a memory vector before it, and flush draws them as GL_LINES, also recording each
 * draw when asked. The add methods reserve room through makeRoom, which ends, flushes and begins
 * again when a shape would not fit, so the order is begin, adds, end, then flush.
 */
#include "graphics/LineBatch.h"

#include <GL/glew.h>


#include "graphics/VertexBufferLayout.h"
#include "simulation/BoxShape.h"

namespace tork {

void LineBatch::init() {
    vertexArray.create();
    vertexBuffer = VertexBuffer(nullptr, BUFFER_BYTES, GL_STATIC_DRAW);
    VertexBufferLayout layout;
    layout.addFloat(2); // x, y
    layout.addFloat(4); // r, g, b, a
    vertexArray.addBuffer(vertexBuffer, layout);
    initialised = true;
}

bool LineBatch::begin() {
    // Ends an open mapping first, so a second begin never maps a buffer that is still mapped.
    if (cursor) end();
    vertexCount = 0;
    if (!initialised) {
        if (staging.empty()) staging.resize(MAX_VERTICES);
        cursor = staging.data();
        return true;
    }
    void* mapped =
        vertexBuffer.mapForWriting(BUFFER_BYTES, "Line batch", "debug lines are skipped while it fails");
    if (!mapped) {
        cursor = nullptr;
        return false;
    }
    cursor = static_cast<LineVertex*>(mapped);
    return true;
}

void LineBatch::end() {
    const bool wasMapped = cursor != nullptr;
    cursor = nullptr;
    if (!initialised) return;
    if (wasMapped) {
        vertexBuffer.bind();
        // When the driver reports the mapped data lost, none of the written vertices is drawn.
        if (glUnmapBuffer(GL_ARRAY_BUFFER) == GL_FALSE) vertexCount = 0;
    }
    vertexBuffer.unbind();
}

void LineBatch::flush() {
    if (recording) draws.push_back({shaderId, vertexCount});
    if (initialised) {
        glUseProgram(shaderId);
        vertexArray.bind();
        glDrawArrays(GL_LINES, 0, vertexCount);
        vertexArray.unbind();
    }
    vertexCount = 0;
}

bool LineBatch::makeRoom(int n) {
    if (!cursor) return false;
    // With 1330 vertices written, 2 more still fit (1332 <= 1333), but the 8 of a box outline do
    // not.
    if (vertexCount + n <= MAX_VERTICES) return true;
    end();
    flush();
    return begin();
}

void LineBatch::write(float x, float y, const Color& color) {
    *cursor++ = LineVertex{x, y, color.r, color.g, color.b, color.a};
    ++vertexCount;
}

void LineBatch::addBoxShapeOutline(const BoxShape* shape, const Color& color) {
    if (!shape || !makeRoom(8)) return;
    for (int i = 0; i < 4; ++i) {
        const Vec3& from = shape->vertices[i];
        const Vec3& to = shape->vertices[(i + 1) % 4];
        write(from.x, from.y, color);
        write(to.x, to.y, color);
    }
}

void LineBatch::addLines(const Vector2D::Vector2D* points, const int* count, const Color& color) {
    if (!points || !count) return;
    for (int i = 0; i < *count; ++i) {
        // Chunks break only between segments.
        if (i % 2 == 0 && !makeRoom(2)) return;
        write(points[i].x, points[i].y, color);
    }
}

} // namespace tork
