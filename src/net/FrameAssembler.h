#pragma once
// The reassembly of the socket's frames: a 2-byte big-endian body length L, then L bytes of
// body. Bytes arrive in reads of any size; Append hands every body that is complete to the
// callback, in order, and keeps the unfinished rest for the next read. Frames split over reads
// and several frames in one read come out the same. Each body byte is copied once, from the
// read into the body that is handed out.
//
// As the wire rule has it, a frame is taken only while at least 3 unread bytes remain, so a
// frame with an empty body (its 2 length bytes alone) waits until one more byte has arrived.
//
// Ownership: owns the unfinished frame. Threading: one thread (the socket's completion thread).
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

namespace hearth {

class FrameAssembler {
public:
    static constexpr std::size_t HEADER_BYTES = 2;

    // `onFrame(std::vector<std::uint8_t>& body)` for each complete frame; the callback may move
    // the body away. An exception from the callback leaves the frames after it unread and the
    // assembler empty.
    template <class OnFrame>
    void Append(std::span<const std::uint8_t> data, OnFrame&& onFrame) {
        std::size_t at = 0;
        if (mEmptyWaiting && !data.empty()) {
            mEmptyWaiting = false;
            Deliver(onFrame);
        }
        while (at < data.size()) {
            if (mHeadFill < HEADER_BYTES) {
                mHead[mHeadFill++] = data[at++];
                if (mHeadFill < HEADER_BYTES) continue;
                mLength = static_cast<std::size_t>(mHead[0]) << 8 | mHead[1];
                mBody.reserve(mLength);
                if (mLength == 0) {
                    if (at == data.size()) {
                        mEmptyWaiting = true;
                        return;
                    }
                    Deliver(onFrame);
                }
                continue;
            }
            const std::size_t take = std::min(mLength - mBody.size(), data.size() - at);
            mBody.insert(mBody.end(), data.begin() + static_cast<std::ptrdiff_t>(at),
                         data.begin() + static_cast<std::ptrdiff_t>(at + take));
            at += take;
            if (mBody.size() == mLength) Deliver(onFrame);
        }
    }

    // Forgets the unfinished frame (a new connection starts from a frame boundary).
    void Clear() {
        mHeadFill = 0;
        mLength = 0;
        mEmptyWaiting = false;
        mBody.clear();
    }
    // Bytes kept for the next read.
    std::size_t Pending() const { return mHeadFill + mBody.size(); }

private:
    // Hands out the frame in hand; the assembler is ready for the next one first.
    template <class OnFrame>
    void Deliver(OnFrame& onFrame) {
        std::vector<std::uint8_t> body = std::move(mBody);
        mBody = {};
        mHeadFill = 0;
        mLength = 0;
        onFrame(body);
    }

    std::uint8_t mHead[HEADER_BYTES] = {};
    std::size_t mHeadFill = 0;        // length bytes of the current frame read so far
    std::size_t mLength = 0;          // the current frame's body length, once its header is read
    std::vector<std::uint8_t> mBody;  // the current frame's body so far
    bool mEmptyWaiting = false;       // an empty-body frame read, waiting for one more byte
};

}  // namespace hearth
