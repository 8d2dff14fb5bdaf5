// Frame reassembly and ByteBuffer reads on arbitrary bytes. The input is the byte stream of a
// connection; the first byte seeds how it is cut into reads. Every body the assembler hands out
// must equal what a whole-stream parse of the same bytes finds, in order (and nothing more), and
// each body is then read through a ByteBuffer by a sequence of reads its own bytes choose; reads
// past the end must fail cleanly, never read out of bounds.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <stdexcept>
#include <vector>

#include "net/ByteBuffer.h"
#include "net/FrameAssembler.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// The wire rule on the whole stream at once: while at least 3 bytes remain, a length and, when
// all of it is there, the body.
std::vector<Bytes> WholeStream(std::span<const std::uint8_t> data) {
    std::vector<Bytes> out;
    std::size_t at = 0;
    while (data.size() - at > 2) {
        const std::size_t length = static_cast<std::size_t>(data[at]) << 8 | data[at + 1];
        if (data.size() - at - 2 < length) break;
        out.emplace_back(data.begin() + static_cast<std::ptrdiff_t>(at + 2),
                         data.begin() + static_cast<std::ptrdiff_t>(at + 2 + length));
        at += 2 + length;
    }
    return out;
}

void ReadThrough(const Bytes& body) {
    hearth::ByteBuffer buffer{std::span<const std::uint8_t>(body)};
    for (std::size_t step = 0; step < 64; ++step) {
        const int op = body.empty() ? 0 : body[step % body.size()] % 10;
        try {
            switch (op) {
            case 0: buffer.ReadByte(); break;
            case 1: buffer.ReadShort(); break;
            case 2: buffer.ReadInt(); break;
            case 3: buffer.ReadLong(); break;
            case 4: buffer.ReadFloat(); break;
            case 5: buffer.ReadDouble(); break;
            case 6: buffer.ReadString(); break;
            case 7: buffer.ReadBytes(); break;
            case 8: buffer.ReadBuffer(); break;
            default: buffer.WriteByte(1); break;  // the wrong kind: refused
            }
        } catch (const std::out_of_range&) {
        } catch (const std::logic_error&) {}
    }
    buffer.Close();
    try {
        buffer.ReadByte();
        std::abort();  // a closed buffer must refuse
    } catch (const std::logic_error&) {}
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    std::uint32_t state = data[0] * 2654435761u + 1;
    const std::span<const std::uint8_t> stream(data + 1, size - 1);

    const std::vector<Bytes> expected = WholeStream(stream);
    hearth::FrameAssembler assembler;
    std::vector<Bytes> got;
    for (std::size_t at = 0; at < stream.size();) {
        state = state * 1103515245u + 12345u;
        const std::size_t n = std::min<std::size_t>(stream.size() - at, (state >> 16) % 9000 + 1);
        assembler.Append(stream.subspan(at, n), [&](std::vector<std::uint8_t>& body) { got.push_back(body); });
        at += n;
    }
    if (got != expected) std::abort();
    for (const Bytes& body : got) ReadThrough(body);
    return 0;
}
