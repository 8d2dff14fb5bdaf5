#include "net/ByteBuffer.h"

#include <bit>
#include <cstring>
#include <stdexcept>

#include "net/Converter.h"

namespace hearth {

namespace {
// The unsigned integer type of a value's width.
template <class T>
using Bits =
    std::conditional_t<sizeof(T) == 2, std::uint16_t, std::conditional_t<sizeof(T) == 4, std::uint32_t, std::uint64_t>>;
}  // namespace

ByteBuffer::ByteBuffer() : writer(true) {}

ByteBuffer::ByteBuffer(std::span<const std::uint8_t> data) : stream(data.begin(), data.end()), reader(true) {}

ByteBuffer::ByteBuffer(std::string_view data)
    : stream(reinterpret_cast<const std::uint8_t*>(data.data()),
             reinterpret_cast<const std::uint8_t*>(data.data()) + data.size()),
      reader(true) {}

ByteBuffer::ByteBuffer(std::vector<std::uint8_t>&& data) : stream(std::move(data)), reader(true) {}

void ByteBuffer::Close() {
    std::vector<std::uint8_t>().swap(stream);
    position = 0;
    writer = reader = false;
}

void ByteBuffer::CheckWriter(const char* op) const {
    if (writer) return;
    throw std::logic_error(std::string("ByteBuffer.") + op +
                           (reader ? ": the buffer was made from bytes, for reading" : ": the buffer is closed"));
}

void ByteBuffer::CheckReader(const char* op, std::size_t count) const {
    if (!reader)
        throw std::logic_error(std::string("ByteBuffer.") + op +
                               (writer ? ": the buffer was made empty, for writing" : ": the buffer is closed"));
    if (count > stream.size() - position)
        throw std::out_of_range(std::string("ByteBuffer.") + op + ": needs " + std::to_string(count) + " bytes, " +
                                std::to_string(stream.size() - position) + " left");
}

template <class T>
void ByteBuffer::WriteRaw(T v) {
    const auto* p = reinterpret_cast<const std::uint8_t*>(&v);
    stream.insert(stream.end(), p, p + sizeof(T));
}

template <class T>
T ByteBuffer::ReadRaw(const char* op) {
    CheckReader(op, sizeof(T));
    T v;
    std::memcpy(&v, stream.data() + position, sizeof(T));
    position += sizeof(T);
    return v;
}

void ByteBuffer::WriteByte(std::uint8_t v) {
    CheckWriter("WriteByte");
    stream.push_back(v);
}
void ByteBuffer::WriteInt(std::int32_t v) {
    CheckWriter("WriteInt");
    WriteRaw(Converter::GetLittleEndian(v));
}
void ByteBuffer::WriteShort(std::uint16_t v) {
    CheckWriter("WriteShort");
    WriteRaw(Converter::GetLittleEndian(v));
}
void ByteBuffer::WriteLong(std::int64_t v) {
    CheckWriter("WriteLong");
    WriteRaw(Converter::GetLittleEndian(v));
}
void ByteBuffer::WriteFloat(float v) {
    CheckWriter("WriteFloat");
    WriteRaw(Converter::GetBigEndian(std::bit_cast<std::uint32_t>(v)));
}
void ByteBuffer::WriteDouble(double v) {
    CheckWriter("WriteDouble");
    WriteRaw(Converter::GetBigEndian(std::bit_cast<std::uint64_t>(v)));
}
void ByteBuffer::WriteString(std::string_view v) {
    CheckWriter("WriteString");
    if (v.size() > 0xFFFF)
        throw std::length_error("ByteBuffer.WriteString: " + std::to_string(v.size()) +
                                " bytes do not fit its 16-bit byte count (at most 65535)");
    WriteRaw(Converter::GetLittleEndian(static_cast<std::uint16_t>(v.size())));
    const auto* p = reinterpret_cast<const std::uint8_t*>(v.data());
    stream.insert(stream.end(), p, p + v.size());
}
void ByteBuffer::WriteBytes(std::span<const std::uint8_t> v) {
    CheckWriter("WriteBytes");
    stream.insert(stream.end(), v.begin(), v.end());
}
void ByteBuffer::WriteBuffer(std::string_view v) {
    CheckWriter("WriteBuffer");
    const auto* p = reinterpret_cast<const std::uint8_t*>(v.data());
    stream.insert(stream.end(), p, p + v.size());
}

std::uint8_t ByteBuffer::ReadByte() { return ReadRaw<std::uint8_t>("ReadByte"); }
std::int32_t ByteBuffer::ReadInt() { return Converter::GetLittleEndian(ReadRaw<std::int32_t>("ReadInt")); }
std::uint16_t ByteBuffer::ReadShort() { return Converter::GetLittleEndian(ReadRaw<std::uint16_t>("ReadShort")); }
std::int64_t ByteBuffer::ReadLong() { return Converter::GetLittleEndian(ReadRaw<std::int64_t>("ReadLong")); }
float ByteBuffer::ReadFloat() {
    return std::bit_cast<float>(Converter::GetBigEndian(ReadRaw<std::uint32_t>("ReadFloat")));
}
double ByteBuffer::ReadDouble() {
    return std::bit_cast<double>(Converter::GetBigEndian(ReadRaw<std::uint64_t>("ReadDouble")));
}
std::string ByteBuffer::ReadString() {
    // The count and the bytes are checked together, so a short string leaves the position as it was.
    CheckReader("ReadString", 2);
    std::uint16_t count = 0;
    std::memcpy(&count, stream.data() + position, 2);
    count = Converter::GetLittleEndian(count);
    CheckReader("ReadString", std::size_t{2} + count);
    std::string out(reinterpret_cast<const char*>(stream.data() + position + 2), count);
    position += std::size_t{2} + count;
    return out;
}
std::vector<std::uint8_t> ByteBuffer::ReadBytes() {
    CheckReader("ReadBytes", 0);
    std::vector<std::uint8_t> out(stream.begin() + static_cast<std::ptrdiff_t>(position), stream.end());
    position = stream.size();
    return out;
}
std::string ByteBuffer::ReadBuffer() {
    CheckReader("ReadBuffer", 0);
    std::string out(reinterpret_cast<const char*>(stream.data() + position), stream.size() - position);
    position = stream.size();
    return out;
}

std::vector<std::uint8_t> ByteBuffer::ToBytes() {
    CheckWriter("ToBytes");
    return stream;
}

std::span<const std::uint8_t> ByteBuffer::WrittenBytes() const {
    CheckWriter("ToBytes");
    return stream;
}

void ByteBuffer::Flush() { CheckWriter("Flush"); }

}  // namespace hearth
