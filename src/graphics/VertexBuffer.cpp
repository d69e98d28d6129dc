#include "graphics/VertexBuffer.h"

#include <GL/glew.h>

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

VertexBuffer::VertexBuffer(VertexBuffer&& other) noexcept : name(std::exchange(other.name, 0u)) {}

VertexBuffer& VertexBuffer::operator=(VertexBuffer&& other) noexcept {
    if (this != &other) {
        release();
        name = std::exchange(other.name, 0u);
    }
    return *this;
}

void VertexBuffer::bind() const {
    glBindBuffer(GL_ARRAY_BUFFER, name);
}

void VertexBuffer::unbind() const {
    glBindBuffer(GL_ARRAY_BUFFER, 0);
}

void VertexBuffer::release() {
    if (name != 0) glDeleteBuffers(1, &name);
    name = 0;
}

} // namespace tork
