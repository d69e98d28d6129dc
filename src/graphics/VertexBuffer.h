// A GL array buffer. Default-constructed it holds no GL object, so its owner can be built
// before the context exists; releasing is left to the destructor.
#pragma once

#include <cstddef>

namespace tork {

class VertexBuffer {
public:
    VertexBuffer() = default;
    // Generates a buffer, binds it to GL_ARRAY_BUFFER and gives it size bytes of data (which
    // may be null) with the usage hint. The buffer stays bound.
    VertexBuffer(const void* data, std::size_t size, unsigned usage);
    ~VertexBuffer();
    VertexBuffer(VertexBuffer&& other) noexcept;
    VertexBuffer& operator=(VertexBuffer&& other) noexcept;
    VertexBuffer(const VertexBuffer&) = delete;
    VertexBuffer& operator=(const VertexBuffer&) = delete;

    void bind() const;
    void unbind() const;
    unsigned getName() const { return name; }

    // Binds the buffer and maps its first size bytes for writing, discarding the old contents.
    // On failure the buffer is unbound, null is returned, and the first failure of this buffer
    // writes "<owner>: cannot map the vertex buffer (GL error N); <consequence>" on the error
    // stream: a driver that fails once tends to fail every frame, and one line says enough.
    void* mapForWriting(std::size_t size, const char* owner, const char* consequence);
    // The same for size bytes from offset. With replace the whole old contents are discarded;
    // without it the range is mapped without waiting for draws still reading the buffer, so
    // the caller must not write where a pending draw reads.
    void* mapRangeForWriting(std::size_t offset, std::size_t size, bool replace, const char* owner,
                             const char* consequence);

private:
    void release();

    unsigned name = 0;
    bool mapFailureReported = false;
};

} // namespace tork
