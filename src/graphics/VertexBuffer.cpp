/*
 * Owns one GL buffer object and works it through the GL_ARRAY_BUFFER binding. The constructor
 * creates, binds and fills it. A move hands the name over and zeroes the source, so only one
 * object's release deletes it. mapRangeForWriting binds and maps, and on failure unbinds and
 * reports once per buffer. Every call needs a current GL context.
 */
#include "graphics/VertexBuffer.h"

#include <GL/glew.h>

#include <iostream>
#include <utility>

namespace tork {

VertexBuffer::VertexBuffer(const void* data, std::size_t size, unsigned usage) {
    glGenBuffers(1, &name);
    glBindBuffer(GL_ARRAY_BUFFER, name);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(size), data, usage);
}

VertexBuffer::~VertexBuffer() {
    release();
}

// Zeroing other.name makes its later release a no-op; the failure flag moves with the buffer.
VertexBuffer::VertexBuffer(VertexBuffer&& other) noexcept
    : name(std::exchange(other.name, 0u)), mapFailureReported(other.mapFailureReported) {}

VertexBuffer& VertexBuffer::operator=(VertexBuffer&& other) noexcept {
    if (this != &other) {
        // Releasing first keeps this object's old buffer from leaking; the self check keeps it
        // from deleting the buffer it is about to keep.
        release();
        name = std::exchange(other.name, 0u);
        mapFailureReported = other.mapFailureReported;
    }
    return *this;
}

void VertexBuffer::bind() const {
    glBindBuffer(GL_ARRAY_BUFFER, name);
}

void VertexBuffer::unbind() const {
    glBindBuffer(GL_ARRAY_BUFFER, 0);
}

void* VertexBuffer::mapForWriting(std::size_t size, const char* owner, const char* consequence) {
    // Each such mapping rewrites the buffer from its start, so the old contents may be
    // discarded; that spares the driver a wait on the previous draw.
    return mapRangeForWriting(0, size, true, owner, consequence);
}

void* VertexBuffer::mapRangeForWriting(std::size_t offset, std::size_t size, bool replace, const char* owner,
                                       const char* consequence) {
    bind();
    const GLbitfield access =
        GL_MAP_WRITE_BIT |
        (replace ? GL_MAP_INVALIDATE_BUFFER_BIT : GL_MAP_INVALIDATE_RANGE_BIT | GL_MAP_UNSYNCHRONIZED_BIT);
    void* mapped = glMapBufferRange(GL_ARRAY_BUFFER, static_cast<GLintptr>(offset),
                                    static_cast<GLsizeiptr>(size), access);
    // On success the buffer is left bound to GL_ARRAY_BUFFER.
    if (mapped) return mapped;
    const GLenum error = glGetError();
    if (!mapFailureReported)
        std::cerr << owner << ": cannot map the vertex buffer (GL error " << error << "); " << consequence
                  << std::endl;
    // Nothing clears this flag, so every later failure of the same buffer prints nothing.
    mapFailureReported = true;
    unbind();
    return nullptr;
}

void VertexBuffer::release() {
    if (name != 0) glDeleteBuffers(1, &name);
    name = 0;
}

} // namespace tork
