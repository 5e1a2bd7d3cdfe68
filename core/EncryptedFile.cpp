#include "core/EncryptedFile.h"

#include <cryptopp/default.h>
#include <cryptopp/files.h>
#include <cryptopp/filters.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <streambuf>
#include <string_view>
#include <sstream>

#include "platform/ProgramFolder.h"
#include "platform/ReplacingFile.h"

namespace {

const char kPlainArchiveMark[4] = {'I', 'C', 'W', 'V'};

std::string PassphraseText(const char* passphrase) { return passphrase ? std::string(passphrase) : std::string(); }

const CryptoPP::byte* PassphraseBytes(const std::string& passphrase) {
  return reinterpret_cast<const CryptoPP::byte*>(passphrase.data());
}

// How far one decryption attempt came.
enum class Attempt { Opened, KeyBad, MacBad };

// The size of the smallest file of one form of the cipher (an empty message):
// anything shorter was cut.
template <class Encryptor>
std::size_t SmallestFileSize() {
  static const std::size_t size = [] {
    std::string out;
    try {
      Encryptor encryptor("", new CryptoPP::StringSink(out));
      encryptor.MessageEnd();
    } catch (...) {
      out.clear();
    }
    return out.size();
  }();
  return size;
}

// Decrypts the whole file with one form of the cipher. The output is kept only
// when the key check and the authentication code both hold.
template <class Decryptor, class Encryptor>
Attempt TryDecrypt(const std::vector<std::uint8_t>& file, const std::string& passphrase,
                   std::vector<std::uint8_t>& content) {
  if (file.size() < SmallestFileSize<Encryptor>()) return Attempt::MacBad;
  std::string plain;
  try {
    Decryptor decryptor(PassphraseBytes(passphrase), passphrase.size(), new CryptoPP::StringSink(plain), true);
    decryptor.Put(file.data(), file.size());
    decryptor.MessageEnd();
    if (!decryptor.CheckLastMAC()) return Attempt::MacBad;
  } catch (const CryptoPP::KeyBadErr&) {
    return Attempt::KeyBad;
  } catch (...) {
    // A failed authentication code, or input too short for one.
    return Attempt::MacBad;
  }
  content.assign(plain.begin(), plain.end());
  return Attempt::Opened;
}

}  // namespace

// ---------------------------------------------------------------------------
// EncryptedFileWriter

struct EncryptedFileWriter::Cipher {
  Cipher(std::ostream& out, const std::string& passphrase)
      : encryptor(PassphraseBytes(passphrase), passphrase.size(), new CryptoPP::FileSink(out)) {}
  CryptoPP::DefaultEncryptorWithMAC encryptor;
};

EncryptedFileWriter::EncryptedFileWriter(std::ostream& out, const char* passphrase)
    : EncryptedFileWriter(out, PassphraseText(passphrase)) {}

EncryptedFileWriter::EncryptedFileWriter(std::ostream& out, const std::string& passphrase) : m_out(out) {
  try {
    m_cipher = std::make_unique<Cipher>(out, passphrase);
  } catch (...) {
    m_cipher.reset();
    Fail();
  }
}

EncryptedFileWriter::~EncryptedFileWriter() { Finish(); }

bool EncryptedFileWriter::WriteRaw(const void* data, std::size_t count) {
  if (m_finished || !m_cipher) return false;
  try {
    m_cipher->encryptor.Put(static_cast<const CryptoPP::byte*>(data), count);
  } catch (...) {
    return false;
  }
  return m_out.good();
}

bool EncryptedFileWriter::Finish() {
  if (m_finished) return m_finishResult;
  m_finished = true;
  m_finishResult = false;
  if (!m_cipher) return false;
  try {
    m_cipher->encryptor.MessageEnd();
    m_out.flush();
    m_finishResult = !Failed() && m_out.good();
  } catch (...) {
    m_finishResult = false;
  }
  m_cipher.reset();
  return m_finishResult;
}

// ---------------------------------------------------------------------------
// EncryptedFileReader

EncryptedFileReader::EncryptedFileReader(std::istream& in, const char* passphrase) {
  Open(in, PassphraseText(passphrase));
}

EncryptedFileReader::EncryptedFileReader(std::istream& in, const std::string& passphrase) { Open(in, passphrase); }

EncryptedFileReader::~EncryptedFileReader() = default;

void EncryptedFileReader::Open(std::istream& in, const std::string& passphrase) {
  m_status = EncryptedFileStatus::Unreadable;
  m_content.clear();
  m_position = 0;
  m_decrypted = false;

  // Measure the stream and take it whole.
  in.clear();
  in.seekg(0, std::ios::end);
  std::streamoff size = in.tellg();
  if (!in || size < 0) return;
  in.seekg(0, std::ios::beg);
  if (!in) return;
  std::vector<std::uint8_t> file(static_cast<std::size_t>(size));
  if (size > 0 && !in.read(reinterpret_cast<char*>(file.data()), size)) return;
  in.clear();
  in.seekg(0, std::ios::beg);

  if (file.size() >= 4 && std::memcmp(file.data(), kPlainArchiveMark, 4) == 0) {
    m_content = std::move(file);
    m_status = EncryptedFileStatus::Ok;
    return;
  }

  Attempt current =
      TryDecrypt<CryptoPP::DefaultDecryptorWithMAC, CryptoPP::DefaultEncryptorWithMAC>(file, passphrase, m_content);
  if (current == Attempt::Opened) {
    m_decrypted = true;
    m_status = EncryptedFileStatus::Ok;
    return;
  }
  Attempt legacy =
      TryDecrypt<CryptoPP::LegacyDecryptorWithMAC, CryptoPP::LegacyEncryptorWithMAC>(file, passphrase, m_content);
  if (legacy == Attempt::Opened) {
    m_decrypted = true;
    m_status = EncryptedFileStatus::Ok;
    return;
  }
  m_content.clear();
  m_status = (current == Attempt::KeyBad && legacy == Attempt::KeyBad) ? EncryptedFileStatus::WrongPassphrase
                                                                       : EncryptedFileStatus::Damaged;
}

std::uint64_t EncryptedFileReader::Remaining() const {
  if (!IsOpen() || m_position >= m_content.size()) return 0;
  return m_content.size() - m_position;
}

bool EncryptedFileReader::ReadRaw(void* data, std::size_t count) {
  if (count == 0) return true;
  if (count > Remaining()) return false;
  std::memcpy(data, m_content.data() + m_position, count);
  m_position += count;
  return true;
}

// ---------------------------------------------------------------------------
// Whole files

namespace {
// An output stream's buffer that hands its bytes to a replacing file a
// piece at a time, so that a large file is never held whole in memory. A
// write that fails fails the stream.
class ReplacingFileBuffer : public std::streambuf {
 public:
  explicit ReplacingFileBuffer(platform::ReplacingFile& file) : m_file(file), m_bytes(std::size_t{1} << 20) {
    setp(m_bytes.data(), m_bytes.data() + m_bytes.size());
  }

 protected:
  int_type overflow(int_type c) override {
    if (!Hand()) return traits_type::eof();
    if (!traits_type::eq_int_type(c, traits_type::eof())) {
      *pptr() = traits_type::to_char_type(c);
      pbump(1);
    }
    return traits_type::not_eof(c);
  }
  int sync() override { return Hand() ? 0 : -1; }

 private:
  bool Hand() {
    const std::size_t count = static_cast<std::size_t>(pptr() - pbase());
    const bool ok = count == 0 || m_file.Write(std::string_view(pbase(), count));
    setp(m_bytes.data(), m_bytes.data() + m_bytes.size());
    return ok;
  }

  platform::ReplacingFile& m_file;
  std::vector<char> m_bytes;
};
}  // namespace

bool WriteEncryptedTextFile(const std::string& path, const std::string& text, const std::string& passphrase,
                            bool ownerOnly, std::string* failure) {
  std::string target = platform::NativePath(path);
  if (target.empty()) return false;
  platform::ReplacingFile file(ownerOnly ? 0600 : 0666);
  const auto failed = [&file, failure] {
    if (failure && file.Error() != 0) *failure = std::strerror(file.Error());
    return false;
  };

  // Written beside and renamed over the target only when complete; only a
  // regular file is ever replaced. The file takes the new file's bits when it
  // replaces an old one, so an owner-only file never passes through a state
  // that others may read. The text is encrypted on its way to the new file,
  // a piece at a time.
  if (!file.Open(target)) return failed();
  ReplacingFileBuffer buffer(file);
  std::ostream bytes(&buffer);
  {
    EncryptedFileWriter writer(bytes, passphrase);
    if (!writer.WriteText(text) || !writer.Finish()) return failed();
  }
  return (bytes.flush().good() && file.Commit()) || failed();
}

bool ReadEncryptedTextFile(const std::string& path, std::string& text, const std::string& passphrase,
                           EncryptedFileStatus* status) {
  std::ifstream in(platform::NativePath(path), std::ios::in | std::ios::binary);
  if (!in.is_open()) {
    if (status) *status = EncryptedFileStatus::Unreadable;
    return false;
  }
  EncryptedFileReader reader(in, passphrase);
  if (status) *status = reader.GetStatus();
  if (!reader.IsOpen()) return false;
  std::string content;
  if (!reader.ReadText(content)) {
    if (status) *status = EncryptedFileStatus::Damaged;
    return false;
  }
  text = std::move(content);
  return true;
}

namespace {
// The end of a decipher that compares the bytes reaching it with the
// expected ones (the text's 4-byte little-endian length, then the text); it
// keeps nothing.
class ComparingSink : public CryptoPP::Bufferless<CryptoPP::Sink> {
 public:
  explicit ComparingSink(const std::string& text) : m_text(text) {
    const std::uint64_t size = text.size();
    for (int i = 0; i < 4; ++i) m_length[i] = static_cast<char>((size >> (8 * i)) & 0xFF);
  }
  size_t Put2(const CryptoPP::byte* bytes, size_t length, int, bool) override {
    const char* in = reinterpret_cast<const char*>(bytes);
    while (length > 0 && m_same) {
      if (m_seen < 4) {
        m_same = *in == m_length[m_seen];
        ++m_seen, ++in, --length;
        continue;
      }
      const std::size_t at = static_cast<std::size_t>(m_seen - 4);
      const std::size_t count = std::min<std::size_t>(length, m_text.size() - std::min(at, m_text.size()));
      if (count == 0 || std::memcmp(in, m_text.data() + at, count) != 0) {
        m_same = false;
        break;
      }
      m_seen += count, in += count, length -= count;
    }
    return 0;
  }
  bool Whole() const { return m_same && m_seen == 4 + static_cast<std::uint64_t>(m_text.size()); }

 private:
  const std::string& m_text;
  char m_length[4];
  std::uint64_t m_seen = 0;
  bool m_same = true;
};

// Deciphers the stream (current form) a 1 MB piece at a time into the sink.
// True when the stream was read to its end, the key check passed and the
// authentication code holds; the sink judges the bytes.
bool DecipherPieces(std::istream& in, const std::string& passphrase, CryptoPP::BufferedTransformation& sink) {
  try {
    CryptoPP::DefaultDecryptorWithMAC decryptor(PassphraseBytes(passphrase), passphrase.size(),
                                                new CryptoPP::Redirector(sink), true);
    std::vector<char> piece(std::size_t{1} << 20);
    std::uint64_t total = 0;
    while (in) {
      in.read(piece.data(), static_cast<std::streamsize>(piece.size()));
      const std::streamsize got = in.gcount();
      if (got <= 0) break;
      total += static_cast<std::uint64_t>(got);
      decryptor.Put(reinterpret_cast<const CryptoPP::byte*>(piece.data()), static_cast<size_t>(got));
    }
    if (in.bad() || total < SmallestFileSize<CryptoPP::DefaultEncryptorWithMAC>()) return false;
    decryptor.MessageEnd();
    return decryptor.CheckLastMAC();
  } catch (...) {
    // A wrong passphrase, a failed authentication code, or a cut file.
    return false;
  }
}

// The end of a decipher that takes the text out of the bytes reaching it
// (a 4-byte little-endian length, then the text) straight into its place,
// room for it made once. More bytes than the length names, or a length
// beyond what the file can hold, fail it.
class TextSink : public CryptoPP::Bufferless<CryptoPP::Sink> {
 public:
  TextSink(std::string& text, std::uint64_t limit) : m_text(text), m_limit(limit) { m_text.clear(); }
  size_t Put2(const CryptoPP::byte* bytes, size_t length, int, bool) override {
    const char* in = reinterpret_cast<const char*>(bytes);
    while (length > 0 && m_good && m_seen < 4) {
      m_length |= static_cast<std::uint64_t>(static_cast<unsigned char>(*in)) << (8 * m_seen);
      ++m_seen, ++in, --length;
      if (m_seen == 4) {
        m_good = m_length <= m_limit;
        if (m_good) m_text.reserve(static_cast<std::size_t>(m_length));
      }
    }
    if (length == 0 || !m_good) return 0;
    if (length > m_length - m_text.size()) {
      m_good = false;
      return 0;
    }
    m_text.append(in, length);
    return 0;
  }
  bool Whole() const { return m_good && m_seen == 4 && m_text.size() == m_length; }

 private:
  std::string& m_text;
  std::uint64_t m_limit;
  std::uint64_t m_length = 0;
  std::uint64_t m_seen = 0;
  bool m_good = true;
};
}  // namespace

bool ReadCurrentFormTextFile(const std::string& path, std::string& text, const std::string& passphrase) {
  std::ifstream in(platform::NativePath(path), std::ios::in | std::ios::binary | std::ios::ate);
  if (!in.is_open()) return false;
  const std::streamoff size = in.tellg();
  if (size < 0 || !in.seekg(0)) return false;
  std::string read;
  TextSink sink(read, static_cast<std::uint64_t>(size));
  if (!DecipherPieces(in, passphrase, sink) || !sink.Whole()) return false;
  text = std::move(read);
  return true;
}

bool EncryptedTextFileHolds(const std::string& path, const std::string& text, const std::string& passphrase) {
  if (text.size() > 0xFFFFFFFFu) return false;
  std::ifstream in(platform::NativePath(path), std::ios::in | std::ios::binary);
  if (!in.is_open()) return false;
  ComparingSink sink(text);
  return DecipherPieces(in, passphrase, sink) && sink.Whole();
}
