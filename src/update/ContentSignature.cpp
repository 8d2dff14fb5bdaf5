#include "update/ContentSignature.h"

#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>

#include <fstream>
#include <memory>
#include <sstream>

namespace hearth {
namespace {

struct KeyFree {
    void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
using Key = std::unique_ptr<EVP_PKEY, KeyFree>;
struct ContextFree {
    void operator()(EVP_MD_CTX* ctx) const { EVP_MD_CTX_free(ctx); }
};
using Context = std::unique_ptr<EVP_MD_CTX, ContextFree>;

const unsigned char* Bytes(std::string_view text) { return reinterpret_cast<const unsigned char*>(text.data()); }

std::string OpenSslError(const char* what) {
    const unsigned long code = ERR_get_error();
    char text[256] = {0};
    if (code) ERR_error_string_n(code, text, sizeof text);
    ERR_clear_error();
    return std::string(what) + (code ? std::string(": ") + text : std::string());
}

Key PrivateKey(std::string_view seed, std::string& error) {
    if (seed.size() != ContentSignature::KEY_BYTES) {
        error = "an Ed25519 private key is 32 bytes, got " + std::to_string(seed.size());
        return nullptr;
    }
    Key key(EVP_PKEY_new_raw_private_key(EVP_PKEY_ED25519, nullptr, Bytes(seed), seed.size()));
    if (!key) error = OpenSslError("cannot read the Ed25519 private key");
    return key;
}

}  // namespace

bool ContentSignature::Verify(std::string_view publicKey, std::string_view message, std::string_view signature) {
    if (publicKey.size() != KEY_BYTES || signature.size() != SIGNATURE_BYTES) return false;
    Key key(EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, Bytes(publicKey), publicKey.size()));
    Context ctx(EVP_MD_CTX_new());
    const bool ok =
        key && ctx && EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, key.get()) == 1 &&
        EVP_DigestVerify(ctx.get(), Bytes(signature), signature.size(), Bytes(message), message.size()) == 1;
    ERR_clear_error();
    return ok;
}

std::string ContentSignature::Sign(std::string_view seed, std::string_view message, std::string& error) {
    Key key = PrivateKey(seed, error);
    if (!key) return {};
    Context ctx(EVP_MD_CTX_new());
    std::string signature(SIGNATURE_BYTES, '\0');
    std::size_t length = signature.size();
    if (!ctx || EVP_DigestSignInit(ctx.get(), nullptr, nullptr, nullptr, key.get()) != 1 ||
        EVP_DigestSign(ctx.get(), reinterpret_cast<unsigned char*>(signature.data()), &length, Bytes(message),
                       message.size()) != 1 ||
        length != SIGNATURE_BYTES) {
        error = OpenSslError("cannot sign");
        return {};
    }
    return signature;
}

std::string ContentSignature::PublicKeyOf(std::string_view seed, std::string& error) {
    Key key = PrivateKey(seed, error);
    if (!key) return {};
    std::string pub(KEY_BYTES, '\0');
    std::size_t length = pub.size();
    if (EVP_PKEY_get_raw_public_key(key.get(), reinterpret_cast<unsigned char*>(pub.data()), &length) != 1 ||
        length != KEY_BYTES) {
        error = OpenSslError("cannot derive the public key");
        return {};
    }
    return pub;
}

std::string ContentSignature::NewSeed(std::string& error) {
    std::string seed(KEY_BYTES, '\0');
    if (RAND_bytes(reinterpret_cast<unsigned char*>(seed.data()), static_cast<int>(seed.size())) != 1) {
        error = OpenSslError("no random bytes for a key");
        return {};
    }
    return seed;
}

bool ContentSignature::ReadPrivateKey(const std::string& path, std::string& seed, std::string& error) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream buffer;
    buffer << in.rdbuf();
    if (!in && !in.eof()) {
        error = path + ": cannot read the key file";
        return false;
    }
    const std::string text = buffer.str();
    if (text.size() == KEY_BYTES) {
        seed = text;
        return true;
    }
    std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new_mem_buf(text.data(), static_cast<int>(text.size())),
                                                  &BIO_free);
    Key key(bio ? PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, nullptr) : nullptr);
    if (!key || EVP_PKEY_id(key.get()) != EVP_PKEY_ED25519) {
        ERR_clear_error();
        error =
            path + ": not an Ed25519 private key (32 raw bytes, or PEM from \"openssl genpkey -algorithm ed25519\")";
        return false;
    }
    std::string raw(KEY_BYTES, '\0');
    std::size_t length = raw.size();
    if (EVP_PKEY_get_raw_private_key(key.get(), reinterpret_cast<unsigned char*>(raw.data()), &length) != 1 ||
        length != KEY_BYTES) {
        error = OpenSslError((path + ": cannot read the private key").c_str());
        return false;
    }
    seed = raw;
    return true;
}

}  // namespace hearth
