#pragma once
// The sproto wire format below the schema: little-endian integers, the struct layout (a 16-bit
// field count, one 16-bit entry per field, then the data part of 32-bit-length-prefixed
// values), and zero-packing. Plain functions over byte spans; no Lua, no allocation unless a
// function says so. Any thread.
//
// Struct entries: 0 means "the value is the next item of the data part"; an even n > 0 is the
// inline value n/2 - 1; an odd n skips (n + 1) / 2 tags. Every entry but a skip advances the
// tag by one, starting before tag 0.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace hearth::sproto {

// Largest inline value an entry can carry ((v + 1) * 2 must fit 16 bits and stay even).
constexpr std::int64_t MAX_INLINE = 0x7ffe;
// Most tags one skip entry passes over (n = 65535).
constexpr int MAX_SKIP = 0x8000;

inline std::uint16_t ReadU16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }
inline std::uint32_t ReadU32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
inline std::uint64_t ReadU64(const std::uint8_t* p) {
    return static_cast<std::uint64_t>(ReadU32(p)) | (static_cast<std::uint64_t>(ReadU32(p + 4)) << 32);
}
inline void WriteU16(std::uint8_t* p, std::uint32_t v) {
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
}
inline void WriteU32(std::uint8_t* p, std::uint32_t v) {
    WriteU16(p, v);
    WriteU16(p + 2, v >> 16);
}
inline void WriteU64(std::uint8_t* p, std::uint64_t v) {
    WriteU32(p, static_cast<std::uint32_t>(v));
    WriteU32(p + 4, static_cast<std::uint32_t>(v >> 32));
}

// One field of an encoded struct as the reader meets it.
struct WireField {
    int tag = -1;
    bool inlined = false;                // the value sits in the entry itself
    std::uint32_t value = 0;             // inline value
    const std::uint8_t* data = nullptr;  // data-part bytes (not inline)
    std::uint32_t size = 0;
};

// Walks the fields of one encoded struct, checking every length against the bytes given: a
// malformed or truncated struct makes Next() return false with Failed() set, never a read
// past `size`. Consumed() is the struct's length once Next() has returned false cleanly
// (bytes after it belong to the caller).
class StructReader {
public:
    StructReader(const std::uint8_t* bytes, std::size_t size) : mBytes(bytes), mSize(size) {
        if (size < 2) {
            mFailed = true;
            return;
        }
        mCount = ReadU16(bytes);
        mData = 2 + static_cast<std::size_t>(mCount) * 2;
        if (mData > size) mFailed = true;
    }

    bool Next(WireField& f) {
        while (!mFailed && mIndex < mCount) {
            const std::uint16_t n = ReadU16(mBytes + 2 + mIndex * 2);
            ++mIndex;
            if (n & 1) {
                mTag += (n + 1) / 2;
                continue;
            }
            ++mTag;
            // Tags past any schema's are only ever skipped; clamp them for the caller's int.
            f.tag = mTag > 0x7fffffff ? 0x7fffffff : static_cast<int>(mTag);
            if (n != 0) {
                f.inlined = true;
                f.value = n / 2 - 1;
                f.data = nullptr;
                f.size = 0;
                return true;
            }
            if (mSize - mData < 4) {
                mFailed = true;
                return false;
            }
            const std::uint32_t len = ReadU32(mBytes + mData);
            if (mSize - mData - 4 < len) {
                mFailed = true;
                return false;
            }
            f.inlined = false;
            f.value = 0;
            f.data = mBytes + mData + 4;
            f.size = len;
            mData += 4 + static_cast<std::size_t>(len);
            return true;
        }
        return false;
    }

    bool Failed() const { return mFailed; }
    std::size_t Consumed() const { return mData; }

private:
    const std::uint8_t* mBytes;
    std::size_t mSize;
    std::size_t mCount = 0;
    std::size_t mIndex = 0;
    std::size_t mData = 0;
    std::int64_t mTag = -1;  // 65535 skips of 32768 tags would overflow an int
    bool mFailed = false;
};

// Builds one struct from fields given in ascending tag order (the schema compiler writes its
// binary with it). Values that fit an entry go inline, as every encoder of the format does.
class StructBuilder {
public:
    void Integer(int tag, std::int64_t v);
    void Boolean(int tag, bool v) { Inline(tag, v ? 1 : 0); }
    void Bytes(int tag, std::string_view bytes);
    // An array of already encoded structs.
    void StructArray(int tag, const std::vector<std::string>& elements);
    std::string Finish() const;

private:
    void Entry(int tag, std::uint16_t n);
    void Inline(int tag, std::int64_t v) { Entry(tag, static_cast<std::uint16_t>((v + 1) * 2)); }
    void DataItem(int tag, const void* bytes, std::size_t size);

    std::vector<std::uint16_t> mEntries;
    std::string mData;
    int mLastTag = -1;
};

// Zero-packing. Input is taken in 8-byte words (the last one padded with zeros): each word
// becomes a byte whose bits mark its non-zero bytes, followed by those bytes; a mark of 0xff
// is followed by a count N and (N + 1) words copied whole (runs of dense words).
std::size_t PackBound(std::size_t size);
// Writes at most PackBound(size) bytes to `out`; returns the number written.
std::size_t Pack(const std::uint8_t* in, std::size_t size, std::uint8_t* out);
// Unpacks into `out` (capacity `cap`, may be 0). Returns the full unpacked size (a multiple of
// 8; when above `cap`, only `cap` bytes were written and the caller retries with more room),
// or -1 when the input ends inside a word or a run.
long long Unpack(const std::uint8_t* in, std::size_t size, std::uint8_t* out, std::size_t cap);

std::string Pack(std::string_view in);
// False for malformed input.
bool Unpack(std::string_view in, std::string& out);

}  // namespace hearth::sproto
