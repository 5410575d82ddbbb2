#pragma once
// minisign (Ed25519) signatures of update packages, verified with libsodium.
// Both the public key and the signature are handled as minisign writes them
// (a file with an untrusted comment line), usually wrapped in one more layer
// of Base64 so that they fit a JSON string.
#include "core/result.hpp"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace velbrook::framework::updater {

using KeyId = std::array<unsigned char, 8>;

struct MinisignPublicKey {
  KeyId key_id{};
  std::array<unsigned char, 32> key{};
};

struct MinisignSignature {
  bool prehashed = true;  // "ED": the signature covers the BLAKE2b-512 hash of the file
  KeyId key_id{};
  std::array<unsigned char, 64> signature{};
  std::string trusted_comment;
  std::array<unsigned char, 64> global_signature{};  // covers signature + trusted comment
};

Result<MinisignPublicKey> parse_public_key(std::string_view text);
Result<MinisignSignature> parse_signature(std::string_view text);

// The key id as minisign prints it, e.g. "33196963F9CBCD7E".
std::string key_id_text(const KeyId& id);

// Checks a file fed to it in pieces against a signature and a key.
class MinisignVerifier {
 public:
  MinisignVerifier(MinisignPublicKey key, MinisignSignature signature);
  ~MinisignVerifier();
  void update(std::string_view bytes);
  Result<void> finish();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace velbrook::framework::updater
