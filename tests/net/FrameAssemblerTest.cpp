// Frame reassembly without a socket: where frames end whatever the read boundaries, the empty
// body that waits for one more byte, and a random-split soak; plus the byte-order helpers the
// framing relies on.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "NetSupport.h"
#include "net/Converter.h"
#include "net/FrameAssembler.h"

namespace hearth::net_test {
namespace {

std::vector<std::string> Feed(FrameAssembler& a, const Bytes& data) {
    std::vector<std::string> out;
    a.Append(data, [&](const Bytes& body) { out.emplace_back(body.begin(), body.end()); });
    return out;
}

TEST(FrameAssemblerTest, FramesComeOutWhenCompleteWhateverTheReadBoundaries) {
    struct Case {
        const char* name;
        std::vector<Bytes> reads;
        std::vector<std::vector<std::string>> after;  // bodies handed out by each read
        std::size_t pendingAtEnd;
    };
    const Bytes hello = Frame("hello");
    const Case cases[] = {
        {"two frames in one read", {Concat({Frame("a"), Frame("bc")})}, {{"a", "bc"}}, 0},
        {"one frame in three reads",
         {Bytes(hello.begin(), hello.begin() + 1), Bytes(hello.begin() + 1, hello.begin() + 4),
          Bytes(hello.begin() + 4, hello.end())},
         {{}, {}, {"hello"}},
         0},
        {"a frame and a half, then the rest",
         {Concat({Frame("one"), Bytes(hello.begin(), hello.begin() + 3)}), Bytes(hello.begin() + 3, hello.end())},
         {{"one"}, {"hello"}},
         0},
        {"an empty body waits for one more byte", {Frame(""), Frame("x")}, {{}, {"", "x"}}, 0},
        {"a partial header stays", {Bytes{0x00}}, {{}}, 1},
        {"the 300-byte length", {Concat({Bytes{0x01, 0x2C}, Bytes(300, 'z')})}, {{std::string(300, 'z')}}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FrameAssembler a;
        for (std::size_t i = 0; i < c.reads.size(); ++i) EXPECT_EQ(Feed(a, c.reads[i]), c.after[i]) << "read " << i;
        EXPECT_EQ(a.Pending(), c.pendingAtEnd);
    }
}

TEST(FrameAssemblerTest, ClearDropsAPartialFrame) {
    FrameAssembler a;
    const Bytes hello = Frame("hello");
    Feed(a, Bytes(hello.begin(), hello.begin() + 4));
    a.Clear();
    EXPECT_EQ(Feed(a, Frame("next")), std::vector<std::string>{"next"});
}

TEST(FrameAssemblerTest, ACallbackErrorLeavesItEmpty) {
    FrameAssembler a;
    Feed(a, Bytes{0x00});
    EXPECT_THROW(a.Append(Concat({Bytes{0x01, 'x'}, Frame("y")}), [](auto) { throw std::runtime_error("no"); }),
                 std::runtime_error);
    EXPECT_EQ(a.Pending(), 0u);
}

// 100,000 frames of random sizes cut at random points: every body, in order, once.
TEST(FrameAssemblerTest, SoakOfRandomSplitsLosesAndReordersNothing) {
    constexpr int FRAMES = 100000;
    std::mt19937 rng(1234);
    Bytes stream;
    std::vector<Bytes> bodies;
    for (int i = 0; i < FRAMES; ++i) {
        Bytes body(rng() % 300 + (i == FRAMES - 1 ? 1 : 0));
        for (auto& b : body) b = static_cast<std::uint8_t>(rng());
        const Bytes f = Frame(body);
        stream.insert(stream.end(), f.begin(), f.end());
        bodies.push_back(std::move(body));
    }
    FrameAssembler a;
    std::size_t next = 0, mismatches = 0;
    for (std::size_t at = 0; at < stream.size();) {
        const std::size_t n = std::min<std::size_t>(stream.size() - at, rng() % 700 + 1);
        a.Append(std::span<const std::uint8_t>(stream.data() + at, n), [&](const Bytes& body) {
            if (next >= bodies.size() ||
                !std::equal(body.begin(), body.end(), bodies[next].begin(), bodies[next].end()))
                ++mismatches;
            ++next;
        });
        at += n;
    }
    EXPECT_EQ(next, bodies.size());
    EXPECT_EQ(mismatches, 0u);
    EXPECT_EQ(a.Pending(), 0u);
}

TEST(ConverterTest, SwapsOnlyWhenTheDeviceOrderDiffers) {
    const bool little = std::endian::native == std::endian::little;
    EXPECT_EQ(Converter::GetBigEndian(std::uint16_t{0x1234}), little ? 0x3412 : 0x1234);
    EXPECT_EQ(Converter::GetLittleEndian(std::uint16_t{0x1234}), little ? 0x1234 : 0x3412);
    EXPECT_EQ(Converter::GetBigEndian(std::int32_t{0x01020304}), little ? 0x04030201 : 0x01020304);
    EXPECT_EQ(Converter::GetLittleEndian(std::uint64_t{0x0102030405060708}),
              little ? 0x0102030405060708u : 0x0807060504030201u);
    EXPECT_EQ(Converter::swapByteOrder(std::uint64_t{0x0102030405060708}), 0x0807060504030201u);
    EXPECT_EQ(Converter::swapByteOrder(std::int16_t{-2}), std::int16_t(0xFEFF));
}

}  // namespace
}  // namespace hearth::net_test
