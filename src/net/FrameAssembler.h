#pragma once
// The reassembly of the socket's frames: a 2-byte big-endian body length L, then L bytes of
// body. Bytes arrive in reads of any size; Append hands every body that is complete to the
// callback, in order, and keeps the unfinished rest for the next read. Frames split over reads
// and several frames in one read come out the same.
//
// As the wire rule has it, the extraction runs while at least 3 unread bytes remain, so a frame
// with an empty body (its 2 length bytes alone) waits until one more byte has arrived.
//
// Ownership: owns its buffer. Threading: one thread (the socket's completion thread).
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <vector>

#include "net/Converter.h"

namespace hearth {

class FrameAssembler {
public:
    static constexpr std::size_t HEADER_BYTES = 2;

    // `onFrame(std::span<const std::uint8_t> body)` for each complete frame; the span is valid
    // during the call only. An exception from the callback leaves the frames after it unread
    // and the assembler empty.
    template <class OnFrame>
    void Append(std::span<const std::uint8_t> data, OnFrame&& onFrame) {
        if (mPending.empty()) {
            // Nothing kept from before: frames are read straight from the data, and only an
            // unfinished rest is copied.
            std::size_t used = Extract(data, onFrame);
            mPending.assign(data.begin() + static_cast<std::ptrdiff_t>(used), data.end());
            return;
        }
        mPending.insert(mPending.end(), data.begin(), data.end());
        std::vector<std::uint8_t> all;
        all.swap(mPending);  // an exception in the callback leaves the assembler empty
        std::size_t used = Extract(all, onFrame);
        all.erase(all.begin(), all.begin() + static_cast<std::ptrdiff_t>(used));
        mPending.swap(all);
    }

    // Forgets the unfinished rest (a new connection starts from a frame boundary).
    void Clear() { mPending.clear(); }
    // Bytes kept for the next read.
    std::size_t Pending() const { return mPending.size(); }

private:
    // Hands out the complete frames at the start of `data`; returns the bytes they took.
    template <class OnFrame>
    static std::size_t Extract(std::span<const std::uint8_t> data, OnFrame& onFrame) {
        std::size_t at = 0;
        while (data.size() - at > HEADER_BYTES) {
            std::uint16_t length = 0;
            std::memcpy(&length, data.data() + at, HEADER_BYTES);
            length = Converter::GetBigEndian(length);
            if (data.size() - at - HEADER_BYTES < length) break;
            at += HEADER_BYTES;
            onFrame(data.subspan(at, length));
            at += length;
        }
        return at;
    }

    std::vector<std::uint8_t> mPending;  // the unread rest: the start of an unfinished frame
};

} // namespace hearth
