#pragma once
// Ed25519 signatures over manifests (OpenSSL EVP). A studio signs each server manifest
// ("version.txt", "xversion.txt", "config.txt") with its private key; the signature, 64 raw
// bytes, lies beside it as NAME.sig. The package carries the public key, 32 raw bytes, as
// "signing.pub" beside "Setting.xml". A host whose package has a key takes a manifest only when
// its signature verifies (see GameManager). docs/content.md says how to make and keep keys.
//
// Keys: a private key file is either the 32-byte raw seed or a PEM private key
// ("openssl genpkey -algorithm ed25519"). Threading: no shared state.
#include <cstddef>
#include <string>
#include <string_view>

namespace hearth {

class ContentSignature {
public:
    static constexpr std::size_t KEY_BYTES = 32;  // a public key, and a private seed
    static constexpr std::size_t SIGNATURE_BYTES = 64;
    static constexpr const char* PUBLIC_KEY_FILE = "signing.pub";
    static constexpr const char* SUFFIX = ".sig";

    // True when `signature` is `publicKey`'s signature of `message`. False for keys or
    // signatures of the wrong length.
    static bool Verify(std::string_view publicKey, std::string_view message, std::string_view signature);
    // The signature of `message` with the private seed; empty, with `error`, on failure.
    static std::string Sign(std::string_view seed, std::string_view message, std::string& error);
    // The public key of a private seed; empty, with `error`, on failure.
    static std::string PublicKeyOf(std::string_view seed, std::string& error);
    // A fresh random seed (a throwaway key: hearth dev); empty, with `error`, on failure.
    static std::string NewSeed(std::string& error);
    // Reads a private key file (raw seed or PEM) into its seed; false with `error`.
    static bool ReadPrivateKey(const std::string& path, std::string& seed, std::string& error);
};

}  // namespace hearth
