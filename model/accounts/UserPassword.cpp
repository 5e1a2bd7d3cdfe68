/*
 * Turns passwords into salted, iterated hashes for user_table.user_pwd and checks typed passwords
 * against what that column holds. Split is the one parser of the hash form, and the tests for
 * hashed, damaged and matching values all rest on it, so the text HashUserPassword builds and the
 * text Split accepts must change together. The checks by user id read the column afresh through
 * ReadStored and keep nothing between calls. CheckUserPassword can also write: a match on a plain
 * value leads to an update of the row.
 */
#include "model/accounts/UserPassword.h"

#include <cryptopp/hex.h>
#include <cryptopp/misc.h>
#include <cryptopp/osrng.h>
#include <cryptopp/pwdbased.h>
#include <cryptopp/sha.h>

#include <vector>

#include "ledgerbase/DBQueryResult.h"
#include "ledgerbase/Database.h"
#include "ledgerbase/SqlLiteral.h"

namespace {
constexpr const char* kScheme = "pbkdf2-sha256";
constexpr unsigned kIterations = 120000;
constexpr size_t kSaltBytes = 16;
constexpr size_t kHashBytes = 32;
// Iteration counts a stored hash may hold: the count written today lies
// well inside; a value outside is damaged (a very large count would make
// every check take seconds).
constexpr unsigned long kMinIterations = 10000;
constexpr unsigned long kMaxIterations = 1000000;
// Without this check, a count moved outside the range would compile, and every newly written hash
// would then be refused by Split.
static_assert(kIterations >= kMinIterations && kIterations <= kMaxIterations);
// The longest plain password of an earlier version (its column's width).
constexpr size_t kMaxPlainLength = 20;

std::string Hex(const CryptoPP::byte* data, size_t size) {
  std::string out;
  // The source owns the encoder and the encoder owns the sink, so nothing is deleted here; true
  // pumps all input through at once, and false selects lower-case digits.
  CryptoPP::StringSource(data, size, true, new CryptoPP::HexEncoder(new CryptoPP::StringSink(out), false));
  return out;
}

// The digits are checked beforehand because HexDecoder skips characters that are not hexadecimal
// instead of reporting them.
bool FromHex(const std::string& text, std::string& bytes) {
  if (text.empty() || text.size() % 2) return false;
  for (char c : text)
    if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
  bytes.clear();
  CryptoPP::StringSource(text, true, new CryptoPP::HexDecoder(new CryptoPP::StringSink(bytes)));
  return true;
}

std::string Derive(const std::string& password, const std::string& salt, unsigned iterations, size_t size) {
  std::vector<CryptoPP::byte> out(size);
  CryptoPP::PKCS5_PBKDF2_HMAC<CryptoPP::SHA256> kdf;
  // The 0 is the purpose byte of the library's common interface, which PBKDF2 does not use.
  kdf.DeriveKey(out.data(), out.size(), 0, reinterpret_cast<const CryptoPP::byte*>(password.data()), password.size(),
                reinterpret_cast<const CryptoPP::byte*>(salt.data()), salt.size(), iterations);
  return std::string(reinterpret_cast<const char*>(out.data()), out.size());
}

bool SameBytes(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  // Needs buffers of equal size, hence the test above; unlike ==, it does not stop at the first
  // differing byte.
  return CryptoPP::VerifyBufsEqual(reinterpret_cast<const CryptoPP::byte*>(a.data()),
                                   reinterpret_cast<const CryptoPP::byte*>(b.data()), a.size());
}

// The parts of a hash-form value; false when it is not of that form.
bool Split(const std::string& stored, unsigned& iterations, std::string& salt, std::string& hash) {
  const std::string prefix = std::string(kScheme) + "$";
  if (stored.compare(0, prefix.size(), prefix) != 0) return false;
  size_t a = prefix.size();
  size_t b = stored.find('$', a);
  if (b == std::string::npos) return false;
  size_t c = stored.find('$', b + 1);
  if (c == std::string::npos) return false;
  const std::string count = stored.substr(a, b - a);
  // At most 8 digits keeps the value within 99999999, so std::stoul can neither overflow nor
  // throw.
  if (count.empty() || count.size() > 8 || count.find_first_not_of("0123456789") != std::string::npos) return false;
  unsigned long n = std::stoul(count);
  if (n < kMinIterations || n > kMaxIterations) return false;
  iterations = static_cast<unsigned>(n);
  // A further '$' would land in the hash part and fail as a non-hexadecimal digit. The outputs may
  // be partly filled on failure, so callers use them only after true.
  return FromHex(stored.substr(b + 1, c - b - 1), salt) && salt.size() >= 8 &&
         FromHex(stored.substr(c + 1), hash) && hash.size() == kHashBytes;
}

// A plain password of an earlier version: short enough for its column and
// not the beginning of the hash form.
bool IsEarlierForm(const std::string& stored) {
  return !stored.empty() && stored.size() <= kMaxPlainLength && stored.rfind("pbkdf2", 0) != 0;
}

// True with an empty text means the row exists but holds no password; false covers a bad id, a
// failed statement and an unknown user. The id is joined into the statement as it is, so the
// number check must come first.
bool ReadStored(const std::string& userId, std::string& stored) {
  if (!IsSqlInteger(userId)) return false;
  DBQueryResult r;
  if (!Database::Instance()->Select("select user_pwd from user_table where user_id = " + userId, r, false, false,
                                    false) ||
      r.size() == 0 || r[0].empty())
    return false;
  stored = r[0][0];
  return true;
}
}  // namespace

// Two calls with the same password give different texts, so compare through PasswordMatches, never
// by hashing again. The result has 118 characters: 13 for the scheme, 6 for the count, 32 and 64
// hexadecimal digits, and 3 separators.
std::string HashUserPassword(const std::string& password) {
  CryptoPP::AutoSeededRandomPool rng;
  std::string salt(kSaltBytes, '\0');
  rng.GenerateBlock(reinterpret_cast<CryptoPP::byte*>(salt.data()), salt.size());
  const std::string hash = Derive(password, salt, kIterations, kHashBytes);
  return std::string(kScheme) + "$" + std::to_string(kIterations) + "$" +
         Hex(reinterpret_cast<const CryptoPP::byte*>(salt.data()), salt.size()) + "$" +
         Hex(reinterpret_cast<const CryptoPP::byte*>(hash.data()), hash.size());
}

bool IsHashedPassword(const std::string& stored) {
  unsigned iterations = 0;
  std::string salt, hash;
  return Split(stored, iterations, salt, hash);
}

bool IsDamagedPassword(const std::string& stored) {
  return !stored.empty() && !IsHashedPassword(stored) && !IsEarlierForm(stored);
}

bool PasswordMatches(const std::string& password, const std::string& stored) {
  unsigned iterations = 0;
  std::string salt, hash;
  // Uses the count and salt from the stored value, not kIterations, so older hashes still match
  // after that constant changes.
  if (Split(stored, iterations, salt, hash)) return SameBytes(Derive(password, salt, iterations, hash.size()), hash);
  // A plain value of an earlier version, kept in its stored text form; a
  // damaged value matches nothing (not even its own text).
  if (!IsEarlierForm(stored)) return false;
  return SameBytes(password, stored) || SameBytes(StoredText(password), stored);
}

bool SetUserPassword(const std::string& userId, const std::string& password) {
  if (!IsSqlInteger(userId)) return false;
  const std::string value = password.empty() ? "NULL" : SqlText(HashUserPassword(password));
  return Database::Instance()->Execute("update user_table set user_pwd = " + value + " where user_id = " + userId);
}

// False also when the row cannot be read, so it does not prove that the value is usable.
bool UserPasswordDamaged(const std::string& userId) {
  std::string stored;
  return ReadStored(userId, stored) && IsDamagedPassword(stored);
}

// A damaged value counts as a password here.
bool UserHasPassword(const std::string& userId) {
  std::string stored;
  return ReadStored(userId, stored) && !stored.empty();
}

bool CheckUserPassword(const std::string& userId, const std::string& password) {
  std::string stored;
  if (!ReadStored(userId, stored) || stored.empty()) return false;
  if (!PasswordMatches(password, stored)) return false;
  // The result is ignored on purpose of the check: the password did match, and if the update fails
  // the plain value stays and the next match tries again.
  if (!IsHashedPassword(stored)) SetUserPassword(userId, password);
  return true;
}
