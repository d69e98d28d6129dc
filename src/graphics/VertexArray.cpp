/*
 * Owns one GL vertex array name. create makes it and release deletes it and resets it to 0; the
 * destructor and move assignment both call release. A move hands the name over and leaves the
 * source at 0, so exactly one object deletes it. addBuffer binds this array and the buffer, then
 * points attribute i at layout element i.
 */
#include "graphics/VertexArray.h"

#include <GL/glew.h>

#include <cstdint>
#include <utility>

#include "graphics/VertexBuffer.h"
#include "graphics/VertexBufferLayout.h"

namespace tork {

VertexArray::~VertexArray() {
    release();
}

VertexArray::VertexArray(VertexArray&& other) noexcept : name(std::exchange(other.name, 0u)) {}

VertexArray& VertexArray::operator=(VertexArray&& other) noexcept {
    if (this != &other) {
        release();
        name = std::exchange(other.name, 0u);
    }
    return *this;
}

void VertexArray::create() {
    release();
    glGenVertexArrays(1, &name);
}

void VertexArray::addBuffer(const VertexBuffer& buffer, const VertexBufferLayout& layout) {
    bind();
    buffer.bind();
    std::uintptr_t offset = 0;
    const auto& elements = layout.getElements();
    for (unsigned i = 0; i < elements.size(); ++i) {
        const VertexBufferElement& element = elements[i];
        glEnableVertexAttribArray(i);
        glVertexAttribPointer(i, static_cast<GLint>(element.count), element.type, element.normalized,
                              static_cast<GLsizei>(layout.getStride()),
                              reinterpret_cast<const void*>(offset));
        // Offsets accumulate over the elements. For example, with three floats followed by two
        // floats, attribute 1 starts at byte 12.
        offset += element.count * VertexBufferLayout::sizeOfType(element.type);
    }
    // The array-buffer binding is not part of the vertex array's state; the attribute pointers
    // above have already recorded the buffer, so unbinding it changes nothing they use.
    buffer.unbind();
    unbind();
}

void VertexArray::bind() const {
    glBindVertexArray(name);
}

void VertexArray::unbind() const {
    glBindVertexArray(0);
}

void VertexArray::release() {
    if (name != 0) glDeleteVertexArrays(1, &name);
    name = 0;
}

} // namespace tork
