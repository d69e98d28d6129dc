// The attribute layout of a vertex buffer: one element per attribute location, in order.
#pragma once

#include <vector>

namespace tork {

struct VertexBufferElement {
    unsigned type = 0; // a GL type enum
    unsigned count = 0;
    unsigned char normalized = 0;
};

class VertexBufferLayout {
public:
    // Appends a float attribute of count components; every layout in the engine is built this way.
    void addFloat(unsigned count);

    const std::vector<VertexBufferElement>& getElements() const { return elements; }
    unsigned getStride() const { return stride; }

    // Bytes one component of the type takes in a vertex.
    static unsigned sizeOfType(unsigned type);

private:
    std::vector<VertexBufferElement> elements;
    unsigned stride = 0;
};

} // namespace tork
