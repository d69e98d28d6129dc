// A GL vertex array object. Default-constructed it holds no GL object; create() makes one.
#pragma once

namespace tork {

class VertexBuffer;
class VertexBufferLayout;

class VertexArray {
public:
    VertexArray() = default;
    ~VertexArray();
    VertexArray(VertexArray&& other) noexcept;
    VertexArray& operator=(VertexArray&& other) noexcept;
    VertexArray(const VertexArray&) = delete;
    VertexArray& operator=(const VertexArray&) = delete;

    // Generates the vertex array name (releasing one held before).
    void create();
    // Describes the buffer's vertices to this array, attribute i for layout element i, and
    // leaves both unbound.
    void addBuffer(const VertexBuffer& buffer, const VertexBufferLayout& layout);
    void bind() const;
    void unbind() const;
    unsigned getName() const { return name; }

private:
    void release();

    unsigned name = 0;
};

} // namespace tork
