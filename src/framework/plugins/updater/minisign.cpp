/*
 * Reads minisign public keys and signatures, wrapped in Base64 or not, and checks a file against
 * them with libsodium's Ed25519. parse_public_key and parse_signature each yield a fixed-size
 * value. MinisignVerifier takes the two, is fed the file through update() in any number of pieces,
 * and gives its verdict in finish(), which checks the key id, then the file signature, then the
 * global signature over the trusted comment.
 */
#include "framework/plugins/updater/minisign.hpp"

#include "core/text.hpp"
#include "framework/base64.hpp"

#include <sodium.h>

#include <cstring>
#include <optional>
#include <vector>

namespace velbrook::framework::updater {

namespace {

constexpr std::string_view kUntrusted = "untrusted comment:";
constexpr std::string_view kTrusted = "trusted comment: ";

// minisign's files may break their Base64 lines.
std::optional<std::string> base64_decode(std::string_view text) { return decode_base64_ignoring(text, "\r\n"); }

// The minisign file inside `text`: either `text` itself or its Base64 form.
std::string unwrap(std::string_view text) {
  // Text that already starts with the untrusted comment is used as it is; otherwise it is decoded
  // once, and the result is kept only if it starts with that comment.
  text = trim(text);
  if (text.rfind(kUntrusted, 0) != 0)
    if (auto inner = base64_decode(text); inner && inner->rfind(kUntrusted, 0) == 0) return *inner;
  return std::string(text);
}

// Splits on '\n' and drops one trailing '\r' from each line. The <= bound keeps a last empty line,
// so "a\nb\n" gives "a", "b" and "".
std::vector<std::string> lines_of(const std::string& file) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start <= file.size()) {
    auto end = file.find('\n', start);
    if (end == std::string::npos) end = file.size();
    std::string line = file.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(std::move(line));
    start = end + 1;
  }
  return lines;
}

}  // namespace

std::string key_id_text(const KeyId& id) {
  static constexpr char hex[] = "0123456789ABCDEF";
  std::string out;
  // Walks the bytes from last to first, two hex digits each: bytes 01 02 … 08 print as
  // "0807060504030201".
  for (size_t i = id.size(); i-- > 0;) {  // minisign prints the id as a little-endian number
    out += hex[id[i] >> 4];
    out += hex[id[i] & 15];
  }
  return out;
}

Result<MinisignPublicKey> parse_public_key(std::string_view text) {
  if (sodium_init() < 0) return fail("Invalid updater public key: the crypto library failed to start");
  const auto file = unwrap(text);
  std::string key_line;
  // The key is the first line that is neither empty nor the untrusted comment.
  for (const auto& line : lines_of(file)) {
    if (line.empty() || line.rfind(kUntrusted, 0) == 0) continue;
    key_line = line;
    break;
  }
  const auto raw = base64_decode(trim(key_line));
  // 42 bytes are the 2-byte algorithm tag "Ed", the 8-byte key id and the 32-byte Ed25519 key,
  // copied out at offsets 2 and 10 below.
  if (!raw || raw->size() != 42 || raw->compare(0, 2, "Ed") != 0)
    return fail("Invalid updater public key: not a minisign public key");
  MinisignPublicKey key;
  std::memcpy(key.key_id.data(), raw->data() + 2, 8);
  std::memcpy(key.key.data(), raw->data() + 10, 32);
  return key;
}

Result<MinisignSignature> parse_signature(std::string_view text) {
  if (sodium_init() < 0) return fail("Invalid update signature: the crypto library failed to start");
  const auto lines = lines_of(unwrap(text));
  // A signature file is four lines: untrusted comment, signature, trusted comment, global
  // signature; any lines after the fourth are ignored.
  if (lines.size() < 4 || lines[0].rfind(kUntrusted, 0) != 0 || lines[2].rfind(kTrusted, 0) != 0)
    return fail("Invalid update signature: not a minisign signature");
  const auto sig = base64_decode(trim(lines[1]));
  const auto global = base64_decode(trim(lines[3]));
  // 74 bytes are the 2-byte algorithm tag, the 8-byte key id and the 64-byte signature; the global
  // signature is a bare 64 bytes.
  if (!sig || sig->size() != 74 || !global || global->size() != 64)
    return fail("Invalid update signature: not a minisign signature");
  MinisignSignature out;
  // "ED" signs the BLAKE2b hash of the file and "Ed" signs the file itself; any other tag is
  // rejected.
  if (sig->compare(0, 2, "ED") == 0)
    out.prehashed = true;
  else if (sig->compare(0, 2, "Ed") == 0)
    out.prehashed = false;
  else
    return fail("Invalid update signature: unknown signature algorithm");
  std::memcpy(out.key_id.data(), sig->data() + 2, 8);
  std::memcpy(out.signature.data(), sig->data() + 10, 64);
  out.trusted_comment = lines[2].substr(kTrusted.size());
  std::memcpy(out.global_signature.data(), global->data(), 64);
  return out;
}

struct MinisignVerifier::State {
  MinisignPublicKey key;
  MinisignSignature signature;
  crypto_generichash_state hash;
  std::string message;  // only for the legacy form, which signs the file itself
};

MinisignVerifier::MinisignVerifier(MinisignPublicKey key, MinisignSignature signature)
    : state_(std::make_unique<State>()) {
  state_->key = key;
  state_->signature = std::move(signature);
  // The hash is started for every signature, but update() only feeds it for prehashed ones; the
  // output length is the 64-byte maximum.
  crypto_generichash_init(&state_->hash, nullptr, 0, crypto_generichash_BYTES_MAX);
}

MinisignVerifier::~MinisignVerifier() = default;

void MinisignVerifier::update(std::string_view bytes) {
  // Only the legacy form keeps the whole file in memory, because Ed25519 must see the full message
  // at once.
  if (state_->signature.prehashed)
    crypto_generichash_update(&state_->hash, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
  else
    state_->message.append(bytes);
}

Result<void> MinisignVerifier::finish() {
  const auto& key = state_->key;
  const auto& sig = state_->signature;
  // A key-id mismatch is reported before any crypto, naming both ids, so the message tells a wrong
  // key from a damaged file.
  if (sig.key_id != key.key_id)
    return fail("The update package is signed with another key (key id " + key_id_text(sig.key_id) + ", expected " +
                key_id_text(key.key_id) + ")");
  int verified;
  if (sig.prehashed) {
    unsigned char digest[crypto_generichash_BYTES_MAX];
    // finish() ends the hash state, so it is meant to be called once, after the last update().
    crypto_generichash_final(&state_->hash, digest, sizeof digest);
    verified = crypto_sign_verify_detached(sig.signature.data(), digest, sizeof digest, key.key.data());
  } else {
    verified = crypto_sign_verify_detached(sig.signature.data(),
                                           reinterpret_cast<const unsigned char*>(state_->message.data()),
                                           state_->message.size(), key.key.data());
  }
  if (verified != 0) return fail("The update package's signature does not match the configured public key");
  // The global signature covers the 64 signature bytes followed by the trusted comment text, which
  // ties the comment to this signature.
  std::string global(reinterpret_cast<const char*>(sig.signature.data()), sig.signature.size());
  global += sig.trusted_comment;
  if (crypto_sign_verify_detached(sig.global_signature.data(), reinterpret_cast<const unsigned char*>(global.data()),
                                  global.size(), key.key.data()) != 0)
    return fail("The update signature's trusted comment does not match the configured public key");
  return {};
}

}  // namespace velbrook::framework::updater
