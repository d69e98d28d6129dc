// A GL element buffer of 32-bit unsigned indices. Default-constructed it holds no GL object.
#pragma once

namespace tork {

class IndexBuffer {
public:
    IndexBuffer() = default;
    // Generates a buffer, binds it to GL_ELEMENT_ARRAY_BUFFER and uploads count indices.
    IndexBuffer(const unsigned* data, unsigned count);
    ~IndexBuffer();
    IndexBuffer(IndexBuffer&& other) noexcept;
    IndexBuffer& operator=(IndexBuffer&& other) noexcept;
    IndexBuffer(const IndexBuffer&) = delete;
    IndexBuffer& operator=(const IndexBuffer&) = delete;

    void bind() const;
    void unbind() const;
    unsigned getName() const { return name; }
    unsigned getCount() const { return count; }

private:
    void release();

    unsigned name = 0;
    unsigned count = 0;
};

} // namespace tork
