/*
 * Owns one GL element buffer and its index count: the constructor generates, binds and fills it,
 * the move operations hand the name over and leave the source at 0, and release deletes only a
 * nonzero name, so a moved-from or default-constructed object deletes nothing.
 */
#include "graphics/IndexBuffer.h"

#include <GL/glew.h>

#include <utility>

namespace tork {

IndexBuffer::IndexBuffer(const unsigned* data, unsigned indexCount) : count(indexCount) {
    static_assert(sizeof(unsigned) == sizeof(GLuint), "indices are uploaded as 32-bit GL unsigned ints");
    glGenBuffers(1, &name);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, name);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indexCount * sizeof(GLuint)), data,
                 GL_DYNAMIC_DRAW);
}

IndexBuffer::~IndexBuffer() {
    release();
}

IndexBuffer::IndexBuffer(IndexBuffer&& other) noexcept
    : name(std::exchange(other.name, 0u)), count(std::exchange(other.count, 0u)) {}

IndexBuffer& IndexBuffer::operator=(IndexBuffer&& other) noexcept {
    if (this != &other) {
        // Frees the buffer held so far first, or its name would be lost.
        release();
        name = std::exchange(other.name, 0u);
        count = std::exchange(other.count, 0u);
    }
    return *this;
}

void IndexBuffer::bind() const {
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, name);
}

void IndexBuffer::unbind() const {
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
}

void IndexBuffer::release() {
    if (name != 0) glDeleteBuffers(1, &name);
    name = 0;
    count = 0;
}

} // namespace tork
