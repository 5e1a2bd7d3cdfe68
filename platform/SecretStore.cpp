/*
 * Encrypts secrets into marked text and opens them again, under one random key kept in a file in
 * the program home. EncryptSecret gets the key through GetKey and lets it make a missing file;
 * DecryptSecret does not. The key is not cached, so each call that needs it reads the file again.
 * Crypto++ reports its errors by exceptions, which are caught here and turned into false with an
 * emptied output.
 */
#include "platform/SecretStore.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <cryptopp/aes.h>
#include <cryptopp/base64.h>
#include <cryptopp/filters.h>
#include <cryptopp/gcm.h>
#include <cryptopp/osrng.h>
#include <cryptopp/secblock.h>

#include "platform/ProgramFolder.h"

namespace platform {

const char* const kSecretMarker = "$gcm1$";

namespace {

constexpr size_t kKeySize = 32;    // AES-256
constexpr size_t kNonceSize = 12;  // the GCM standard nonce
constexpr size_t kTagSize = 16;

const char* const kKeyFileName = "secret.key";

// Reads exactly the key's bytes from an open file; false for any other size.
bool ReadKey(int fd, CryptoPP::SecByteBlock& key) {
  struct stat st;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return false;
  // The key file belongs to this user; one that others may read is tightened.
  if (st.st_uid != ::geteuid()) return false;
  if ((st.st_mode & 077) != 0 && ::fchmod(fd, 0600) != 0) return false;
  if (st.st_size != static_cast<off_t>(kKeySize)) return false;
  key.CleanNew(kKeySize);
  size_t done = 0;
  while (done < kKeySize) {
    ssize_t n = ::read(fd, key.BytePtr() + done, kKeySize - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

// Opens and reads the key file; errno tells why it failed.
bool LoadKey(const std::string& path, CryptoPP::SecByteBlock& key) {
  // With O_NOFOLLOW a symbolic link at the path fails with ELOOP, not ENOENT, so GetKey does not
  // go on to make a key.
  int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return false;
  bool ok = ReadKey(fd, key);
  ::close(fd);
  // Set after close, which may itself change errno. GetKey makes a key only on ENOENT, so a key
  // file that exists but cannot be used must report something else: a new key could not open what
  // the old one sealed.
  if (!ok) errno = EINVAL;
  return ok;
}

// Writes a fresh key into a private temporary file and links it in place, so
// the key file never exists half written and two processes that create it at
// the same time end up with the same key.
bool CreateKey(const std::string& path) {
  CryptoPP::SecByteBlock key(kKeySize);
  try {
    CryptoPP::AutoSeededRandomPool rng;
    rng.GenerateBlock(key, key.size());
  } catch (...) {
    return false;
  }
  std::string temp = path + ".XXXXXX";
  int fd = ::mkstemp(temp.data());  // mode 0600
  if (fd < 0) return false;
  bool ok = ::fchmod(fd, 0600) == 0;
  size_t done = 0;
  while (ok && done < key.size()) {
    ssize_t n = ::write(fd, key.BytePtr() + done, key.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) ok = false;
    else done += static_cast<size_t>(n);
  }
  if (ok) ok = ::fsync(fd) == 0;
  ::close(fd);
  // Unlike rename, link never replaces an existing file. EEXIST means another process put its key
  // there first; that counts as success, because GetKey then loads whichever key is in place.
  if (ok && ::link(temp.c_str(), path.c_str()) != 0 && errno != EEXIST) ok = false;
  ::unlink(temp.c_str());
  return ok;
}

bool GetKey(bool create, CryptoPP::SecByteBlock& key) {
  const std::string path = SecretKeyFilePath();
  if (LoadKey(path, key)) return true;
  if (!create || errno != ENOENT) return false;
  if (!CreateKey(path)) return false;
  return LoadKey(path, key);
}

bool IsBase64Text(const std::string& text) {
  if (text.empty() || text.size() % 4 != 0) return false;
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' ||
                 c == '/';
    // Padding may stand only in the last two places: in a text of 44 characters, at indexes 42 and
    // 43.
    bool padding = c == '=' && i + 2 >= text.size();
    if (!plain && !padding) return false;
  }
  return true;
}

}  // namespace

std::string SecretKeyFilePath() { return ProgramHome() + "/" + kKeyFileName; }

// Starting rfind at position 0 lets it match only at the very front, without searching the rest of
// the text.
bool IsEncryptedSecret(const std::string& text) { return text.rfind(kSecretMarker, 0) == 0; }

bool EncryptSecret(const std::string& secret, std::string& stored) {
  stored.clear();
  if (secret.empty()) return true;
  CryptoPP::SecByteBlock key;
  if (!GetKey(true, key)) return false;
  try {
    CryptoPP::AutoSeededRandomPool rng;
    // Each call draws a new nonce, since GCM loses its protection when a nonce repeats under the
    // same key. The same secret therefore gives a different stored text each time.
    CryptoPP::byte nonce[kNonceSize];
    rng.GenerateBlock(nonce, sizeof nonce);

    CryptoPP::GCM<CryptoPP::AES>::Encryption cipher;
    cipher.SetKeyWithIV(key, key.size(), nonce, sizeof nonce);
    // The nonce goes in first and the filter appends cipher text and tag. A secret of 5 bytes
    // gives 12 + 5 + 16 = 33 bytes, which is 44 Base64 characters, or 50 with the marker.
    std::string sealed(reinterpret_cast<const char*>(nonce), sizeof nonce);
    CryptoPP::StringSource encrypt(
        secret, true,
        new CryptoPP::AuthenticatedEncryptionFilter(cipher, new CryptoPP::StringSink(sealed), false, kTagSize));

    std::string text;
    // The false turns off the encoder's line breaks, which IsBase64Text would refuse.
    CryptoPP::StringSource encode(sealed, true, new CryptoPP::Base64Encoder(new CryptoPP::StringSink(text), false));
    stored = kSecretMarker + text;
    return true;
  } catch (...) {
    stored.clear();
    return false;
  }
}

bool DecryptSecret(const std::string& stored, std::string& secret) {
  secret.clear();
  if (!IsEncryptedSecret(stored)) {
    secret = stored;
    return true;
  }
  const std::string text = stored.substr(std::strlen(kSecretMarker));
  // Checked beforehand because the Crypto++ decoder skips characters outside its alphabet, so an
  // altered text could still decode.
  if (!IsBase64Text(text)) return false;
  CryptoPP::SecByteBlock key;
  if (!GetKey(false, key)) return false;
  try {
    std::string sealed;
    CryptoPP::StringSource decode(text, true, new CryptoPP::Base64Decoder(new CryptoPP::StringSink(sealed)));
    if (sealed.size() < kNonceSize + kTagSize) return false;

    CryptoPP::GCM<CryptoPP::AES>::Decryption cipher;
    cipher.SetKeyWithIV(key, key.size(), reinterpret_cast<const CryptoPP::byte*>(sealed.data()), kNonceSize);
    std::string plain;
    // The default flags expect the tag at the end and throw when it does not match. The text goes
    // to a local string first and reaches the caller only once the tag has been verified.
    CryptoPP::AuthenticatedDecryptionFilter filter(cipher, new CryptoPP::StringSink(plain),
                                                   CryptoPP::AuthenticatedDecryptionFilter::DEFAULT_FLAGS,
                                                   kTagSize);
    // The Redirector passes data on without owning the filter, which has to outlive the source for
    // the check of its result.
    CryptoPP::StringSource decrypt(sealed.substr(kNonceSize), true, new CryptoPP::Redirector(filter));
    if (!filter.GetLastResult()) return false;
    secret = std::move(plain);
    return true;
  } catch (...) {
    secret.clear();
    return false;
  }
}

std::string MaskSecret(const std::string& secret) { return secret.empty() ? std::string() : "********"; }

}  // namespace platform
