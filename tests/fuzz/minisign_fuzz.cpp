// The minisign public key and signature readers and the Ed25519 check of an
// update package. Any key, signature and package text is read and checked
// without harm; a signature made here over the package with our own key,
// written as minisign writes it, verifies, and fails once a byte of the
// package or of the trusted comment changes.
#include "fuzz_check.hpp"

#include "framework/base64.hpp"
#include "framework/plugins/updater/minisign.hpp"

#include <sodium.h>

#include <array>

namespace {

using namespace velbrook;
using namespace velbrook::framework::updater;

struct KeyPair {
  std::array<unsigned char, 8> id{1, 2, 3, 4, 5, 6, 7, 8};
  std::array<unsigned char, crypto_sign_PUBLICKEYBYTES> pub{};
  std::array<unsigned char, crypto_sign_SECRETKEYBYTES> secret{};
};

const KeyPair& key_pair() {
  static const KeyPair pair = [] {
    KeyPair p;
    FUZZ_CHECK(sodium_init() >= 0);
    unsigned char seed[crypto_sign_SEEDBYTES] = {42};
    crypto_sign_seed_keypair(p.pub.data(), p.secret.data(), seed);
    return p;
  }();
  return pair;
}

std::string bytes_of(const unsigned char* data, std::size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

std::string public_key_file() {
  const auto& k = key_pair();
  return "untrusted comment: minisign public key\n" +
         encode_base64("Ed" + bytes_of(k.id.data(), k.id.size()) + bytes_of(k.pub.data(), k.pub.size())) + "\n";
}

std::string signature_file(std::string_view package, const std::string& trusted_comment) {
  const auto& k = key_pair();
  unsigned char digest[crypto_generichash_BYTES_MAX];
  crypto_generichash(digest, sizeof digest, reinterpret_cast<const unsigned char*>(package.data()), package.size(),
                     nullptr, 0);
  unsigned char sig[crypto_sign_BYTES];
  crypto_sign_detached(sig, nullptr, digest, sizeof digest, k.secret.data());
  const std::string global_message = bytes_of(sig, sizeof sig) + trusted_comment;
  unsigned char global[crypto_sign_BYTES];
  crypto_sign_detached(global, nullptr, reinterpret_cast<const unsigned char*>(global_message.data()),
                       global_message.size(), k.secret.data());
  return "untrusted comment: signature from minisign secret key\n" +
         encode_base64("ED" + bytes_of(k.id.data(), k.id.size()) + bytes_of(sig, sizeof sig)) +
         "\ntrusted comment: " + trusted_comment + "\n" + encode_base64(bytes_of(global, sizeof global)) + "\n";
}

Result<void> verify(const std::string& key_text, const std::string& signature_text, std::string_view package) {
  const auto key = parse_public_key(key_text);
  const auto signature = parse_signature(signature_text);
  if (!key || !signature) return fail("unreadable");
  MinisignVerifier verifier(key.value(), signature.value());
  // Fed in two pieces, as a download arrives.
  verifier.update(package.substr(0, package.size() / 2));
  verifier.update(package.substr(package.size() / 2));
  return verifier.finish();
}

void check_own_signature(std::string_view package, std::string_view comment_bytes) {
  // A trusted comment is one line of text.
  std::string comment(comment_bytes.substr(0, comment_bytes.find_first_of("\r\n")));
  const std::string key = public_key_file();
  const std::string signature = signature_file(package, comment);
  FUZZ_CHECK(verify(key, signature, package).ok());
  // minisign's files travel wrapped in one more layer of Base64.
  FUZZ_CHECK(verify(encode_base64(key), encode_base64(signature), package).ok());
  if (!package.empty()) {
    std::string changed(package);
    changed[changed.size() / 3] ^= 0x01;
    FUZZ_CHECK(!verify(key, signature, changed).ok());
  }
  std::string forged = signature;
  const auto at = forged.find("\ntrusted comment: ") + 18;
  forged.insert(at, "x");
  FUZZ_CHECK(!verify(key, forged, package).ok());
}

}  // namespace

// Fields: public key text, signature text, package bytes.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto parts = fuzz::fields(fuzz::as_text(data, size), 3);
  (void)verify(std::string(parts[0]), std::string(parts[1]), parts[2]);
  // The signature text doubles as the trusted comment of our own signature.
  check_own_signature(parts[2], parts[1]);
  return 0;
}
