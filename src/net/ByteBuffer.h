#pragma once
// A message body for the socket client: Lua fills one for sending (made empty, for writing) or
// reads one that arrived (made from bytes, for reading). A buffer is of one kind for its whole
// life: a write on a reading buffer, a read on a writing one, or any use after Close throws
// std::logic_error; a read past the end throws std::out_of_range (in Lua both are errors).
//
// Encodings: integers little-endian (Short is unsigned 16-bit, Int signed 32-bit, Long signed
// 64-bit), Float and Double IEEE 754 big-endian, String a 16-bit little-endian byte count and
// then that many bytes (UTF-8, no terminator); Bytes and Buffer are raw bytes with no length.
//
// Ownership: shared (Lua, the event queue and the sender hold it by shared_ptr). Threading: one
// thread at a time; the socket thread makes reading buffers and hands them over through the
// network manager's locked queue.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace hearth {

class ByteBuffer {
public:
    // For writing.
    ByteBuffer();
    // For reading, over a copy of `data`.
    explicit ByteBuffer(std::span<const std::uint8_t> data);
    explicit ByteBuffer(std::string_view data);
    explicit ByteBuffer(std::vector<std::uint8_t>&& data);

    // Drops the bytes; the buffer is unusable afterwards. Closing again changes nothing.
    void Close();

    void WriteByte(std::uint8_t v);
    void WriteInt(std::int32_t v);
    void WriteShort(std::uint16_t v);
    void WriteLong(std::int64_t v);
    void WriteFloat(float v);
    void WriteDouble(double v);
    // Throws std::length_error for more than 65,535 bytes, which the count cannot say.
    void WriteString(std::string_view v);
    void WriteBytes(std::span<const std::uint8_t> v);
    void WriteBuffer(std::string_view v);

    std::uint8_t ReadByte();
    std::int32_t ReadInt();
    std::uint16_t ReadShort();
    std::int64_t ReadLong();
    float ReadFloat();
    double ReadDouble();
    std::string ReadString();
    // All bytes from the read position to the end (the position moves to the end).
    std::vector<std::uint8_t> ReadBytes();
    std::string ReadBuffer();

    // Everything written so far (a writing buffer).
    std::vector<std::uint8_t> ToBytes();
    // The same without a copy, valid until the next write or Close (the socket frames it).
    std::span<const std::uint8_t> WrittenBytes() const;
    // Writes are never held back; checks the kind like every writer operation.
    void Flush();

    bool IsClosed() const { return !writer && !reader; }
    bool IsReading() const { return reader; }
    // All bytes of the buffer whatever its kind and read position (empty once closed): what the
    // network manager hands to Lua and what the socket client frames.
    std::span<const std::uint8_t> Bytes() const { return stream; }

private:
    void CheckWriter(const char* op) const;
    void CheckReader(const char* op, std::size_t count) const;
    template <class T>
    void WriteRaw(T v);
    template <class T>
    T ReadRaw(const char* op);

    std::vector<std::uint8_t> stream;  // the bytes
    std::size_t position = 0;          // the reader's position in `stream`
    bool writer = false;               // made empty, for writing
    bool reader = false;               // made from bytes, for reading
};

}  // namespace hearth
