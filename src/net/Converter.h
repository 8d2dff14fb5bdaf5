#pragma once
// Byte-order conversions for 16-, 32- and 64-bit integers. GetBigEndian / GetLittleEndian give
// the value with its bytes swapped when this device's byte order differs from the one named and
// unchanged otherwise, so they work both ways (host to wire and wire to host); swapByteOrder
// always swaps. The socket framing uses the 16-bit GetBigEndian. Pure functions, any thread.
#include <bit>
#include <cstdint>
#include <type_traits>

namespace hearth {

class Converter {
public:
    template <class T>
    static constexpr bool IS_CONVERTIBLE =
        std::is_integral_v<T> && !std::is_same_v<T, bool> && (sizeof(T) == 2 || sizeof(T) == 4 || sizeof(T) == 8);

    template <class T>
    requires IS_CONVERTIBLE<T>
    static constexpr T swapByteOrder(T value) {
        using U = std::make_unsigned_t<T>;
        U u = static_cast<U>(value);
        U out = 0;
        for (unsigned i = 0; i < sizeof(T); ++i) {
            out = static_cast<U>((out << 8) | (u & 0xFFu));
            u = static_cast<U>(u >> 8);
        }
        return static_cast<T>(out);
    }

    template <class T>
    requires IS_CONVERTIBLE<T>
    static constexpr T GetBigEndian(T value) {
        return std::endian::native == std::endian::big ? value : swapByteOrder(value);
    }

    template <class T>
    requires IS_CONVERTIBLE<T>
    static constexpr T GetLittleEndian(T value) {
        return std::endian::native == std::endian::little ? value : swapByteOrder(value);
    }
};

}  // namespace hearth
