/*
 * Builds an attribute list and its byte stride; each addFloat appends one element and adds count ×
 * 4 bytes.
 */
#include "graphics/VertexBufferLayout.h"

#include <GL/glew.h>

namespace tork {

void VertexBufferLayout::addFloat(unsigned count) {
    elements.push_back({GL_FLOAT, count, GL_FALSE});
    stride += count * sizeOfType(GL_FLOAT);
}

unsigned VertexBufferLayout::sizeOfType(unsigned type) {
    return type == GL_UNSIGNED_BYTE ? 1u : 4u;
}

} // namespace tork
