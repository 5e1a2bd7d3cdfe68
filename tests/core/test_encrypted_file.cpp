/*
 * Checks that encrypted data files survive a round trip and that anything altered, foreign or
 * incomplete is refused with its output left alone. Data goes out through the stream writer or the
 * whole-file helpers, and comes back through the reader, the helpers or Crypto++ itself, so the
 * format on disk is checked independently of the code that wrote it. Ciphertexts are also built or
 * corrupted by hand and fed to the same reading functions. Tests share only the passphrase and
 * free helpers; each takes its own folder from the fixture. The last two fork a child whose file
 * size limit makes a large write fail.
 */
#include <cryptopp/default.h>
#include <cryptopp/filters.h>
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/EncryptedFile.h"
#include "core/HArchive.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/TestHelpers.h"

namespace {

// One case below uses a passphrase that differs from this one in the last character only, so if
// you change either, keep the two different.
const std::string kPassphrase = "7Amber Harbor Lake7";

using qmtest::ReadBytes;

// Truncates, so loops can reuse one file name without leftovers from a longer earlier case. The
// stream closes on return, which puts the bytes on disk before a test opens the file for reading.
void WriteBytes(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// The plain bytes of one text as the data files hold it.
std::string PlainText(const std::string& text) {
  std::string out;
  std::uint32_t n = static_cast<std::uint32_t>(text.size());
  // The lowest byte goes first whatever the byte order of the host: a text of 300 bytes (0x12C)
  // gets the prefix 2C 01 00 00.
  for (int i = 0; i < 4; ++i) out += static_cast<char>((n >> (8 * i)) & 0xFF);
  return out + text;
}

// Encrypts plain bytes with one form of the cipher, as another program would.
template <class Encryptor>
std::string EncryptWith(const std::string& plain, const std::string& passphrase) {
  std::string cipher;
  // The encryptor owns the sink and deletes it; the sink appends to the local string, which must
  // therefore outlive the encryptor's use.
  Encryptor encryptor(reinterpret_cast<const CryptoPP::byte*>(passphrase.data()), passphrase.size(),
                      new CryptoPP::StringSink(cipher));
  encryptor.Put(reinterpret_cast<const CryptoPP::byte*>(plain.data()), plain.size());
  // Ending the message pads the last block and adds the authentication code. Without it the
  // ciphertext would be cut short and would fail to decrypt.
  encryptor.MessageEnd();
  return cipher;
}

// Uses Crypto++ directly rather than the project's reader, so a mistake shared by writer and
// reader would still show. A wrong passphrase or a failed integrity check throws, which fails the
// calling test.
std::string DecryptCurrent(const std::string& cipher, const std::string& passphrase) {
  std::string plain;
  CryptoPP::DefaultDecryptorWithMAC decryptor(reinterpret_cast<const CryptoPP::byte*>(passphrase.data()),
                                              passphrase.size(), new CryptoPP::StringSink(plain));
  decryptor.Put(reinterpret_cast<const CryptoPP::byte*>(cipher.data()), cipher.size());
  decryptor.MessageEnd();
  return plain;
}

// Writes one text through the writer into a file.
void WriteTextFile(const std::string& path, const std::string& text, const std::string& passphrase) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  EncryptedFileWriter writer(out, passphrase);
  // A failed ASSERT here returns from this helper only, not from the test that called it; the test
  // is marked as failed but runs on.
  ASSERT_TRUE(writer.WriteText(text));
  ASSERT_TRUE(writer.Finish());
}

// Google Test builds a new fixture object for each test, so the folder is requested anew each time
// and file names may repeat between tests. The tests that count directory entries depend on
// finding nothing but their own files there.
class EncryptedFileTest : public ::testing::Test {
 protected:
  void SetUp() override { m_folder = qmtest::MakeTempFolder("encrypted_file"); }
  std::string Path(const std::string& name) const { return m_folder + "/" + name; }
  std::string m_folder;
};

TEST_F(EncryptedFileTest, TextsReadBackAsWritten) {
  std::string binary;
  // Since 7 and 256 share no factor, the values run through all 256 byte values before repeating.
  // The size, 70000 (0x11170), needs three bytes of the length prefix: 70 11 01 00.
  for (int i = 0; i < 70000; ++i) binary += static_cast<char>(i * 7 % 256);
  // The case with zero bytes is given its length, 16, because a plain literal would end at the
  // first zero.
  const std::string cases[] = {
      "",
      "x",
      "<Database><table name=\"broker_table\"><element brok_name=\"O&apos;Neil &amp; Co\" ></element></table>"
      "</Database>\n",
      std::string("with\0zero bytes\0", 16),
      binary,
  };
  for (const std::string& text : cases) {
    SCOPED_TRACE(text.size());
    WriteTextFile(Path("round.dat"), text, kPassphrase);
    std::ifstream in(Path("round.dat"), std::ios::binary);
    EncryptedFileReader reader(in, kPassphrase.c_str());
    ASSERT_TRUE(reader.IsOpen());
    EXPECT_TRUE(reader.IsDecrypted());
    // Starting from a non-empty string makes the empty case meaningful: the reader has to replace
    // the old value, not merely succeed.
    std::string back = "previous";
    ASSERT_TRUE(reader.ReadString(back));
    EXPECT_EQ(back, text);
    EXPECT_TRUE(reader.Eof());
    EXPECT_EQ(reader.Remaining(), 0u);
    // The file is not the text in the clear.
    if (text.size() > 8) {
      // An empty text is found at position 0 of any string, and a single byte can turn up in
      // ciphertext by chance, so the search covers only the longer texts.
      EXPECT_EQ(ReadBytes(Path("round.dat")).find(text), std::string::npos);
    }
  }
}

TEST_F(EncryptedFileTest, PlainContentIsTheLengthPrefixedText) {
  WriteTextFile(Path("plain.dat"), "hello", kPassphrase);
  // The expected string is 4 length bytes plus 5 letters, hence the count of 9; without the count
  // it would stop after the first byte.
  EXPECT_EQ(DecryptCurrent(ReadBytes(Path("plain.dat")), kPassphrase), std::string("\x05\0\0\0hello", 9));

  WriteTextFile(Path("empty.dat"), "", kPassphrase);
  // An empty text still has its length prefix, so the content is four zero bytes and not nothing.
  EXPECT_EQ(DecryptCurrent(ReadBytes(Path("empty.dat")), kPassphrase), std::string(4, '\0'));
}

TEST_F(EncryptedFileTest, TypedValuesTravelThroughTheCipher) {
  {
    // The inner scope sets the order of destruction: the writer goes first and can still write its
    // final bytes to the open stream, then the stream closes, and only after that is the file
    // opened for reading.
    std::ofstream out(Path("typed.dat"), std::ios::binary);
    EncryptedFileWriter writer(out, kPassphrase);
    // The values sit where a wrong width or sign would show: -9000000000 does not fit in 32 bits,
    // and 0xBEEF (48879) is above the signed 16-bit range. 1234.5 is exact in binary, so it can be
    // compared with plain equality later.
    EXPECT_TRUE(writer.Write8ByteA(1234.5) && writer.Write8ByteB(-9000000000LL) && writer.Write4ByteA(-7) &&
                writer.Write2ByteB(0xBEEF) && writer.Write1ByteA('q') && writer.WriteBool(true) &&
                writer.WriteWideText(u"w\u00e9de"));
    // The destructor ends the message.
  }
  std::ifstream in(Path("typed.dat"), std::ios::binary);
  EncryptedFileReader reader(in, kPassphrase);
  ASSERT_TRUE(reader.IsOpen());
  double d = 0;
  std::int64_t big = 0;
  std::int32_t i = 0;
  std::uint16_t w = 0;
  char c = 0;
  bool b = false;
  std::u16string wide;
  // The values carry no names to look them up by here, so the reads follow the order of the writes
  // exactly. The chain stops at the first failure.
  ASSERT_TRUE(reader.Read8ByteA(d) && reader.Read8ByteB(big) && reader.Read4ByteA(i) && reader.Read2ByteB(w) &&
              reader.Read1ByteA(c) && reader.ReadBool(b) && reader.ReadWideText(wide));
  EXPECT_EQ(d, 1234.5);
  EXPECT_EQ(big, -9000000000LL);
  EXPECT_EQ(i, -7);
  EXPECT_EQ(w, 0xBEEF);
  EXPECT_EQ(c, 'q');
  EXPECT_TRUE(b);
  EXPECT_EQ(wide, u"w\u00e9de");
  // Nothing beyond the content.
  std::uint8_t extra = 0;
  EXPECT_FALSE(reader.Read1ByteB(extra));
}

TEST_F(EncryptedFileTest, OlderFormStillOpens) {
  const std::string text = "<Database><table name=\"help_table\"></table></Database>";
  // Crypto++ produces this file itself, so the test covers reading the older form without needing
  // a writer for it.
  WriteBytes(Path("legacy.dat"), EncryptWith<CryptoPP::LegacyEncryptorWithMAC>(PlainText(text), kPassphrase));
  std::string back;
  EncryptedFileStatus status = EncryptedFileStatus::Unreadable;
  ASSERT_TRUE(ReadEncryptedTextFile(Path("legacy.dat"), back, kPassphrase, &status));
  EXPECT_EQ(status, EncryptedFileStatus::Ok);
  EXPECT_EQ(back, text);

  // The older form is checked just as strictly.
  std::string damaged = ReadBytes(Path("legacy.dat"));
  // One bit in the middle lies beyond the part that tells whether the passphrase fits, so the
  // expected status is Damaged and not WrongPassphrase.
  damaged[damaged.size() / 2] ^= 0x01;
  WriteBytes(Path("legacy-damaged.dat"), damaged);
  EXPECT_FALSE(ReadEncryptedTextFile(Path("legacy-damaged.dat"), back, kPassphrase, &status));
  EXPECT_EQ(status, EncryptedFileStatus::Damaged);
  // This reads the undamaged file again, leaving the passphrase as the only possible cause of the
  // failure.
  EXPECT_FALSE(ReadEncryptedTextFile(Path("legacy.dat"), back, "another passphrase", &status));
  EXPECT_EQ(status, EncryptedFileStatus::WrongPassphrase);
}

TEST_F(EncryptedFileTest, PlainArchiveIsReadWithoutDecryption) {
  HMemoryArchiveWriter archive;
  ASSERT_TRUE(archive.WriteArchive(nullptr, 0));
  const std::vector<std::uint8_t>& bytes = archive.GetBytes();
  WriteBytes(Path("plain.icwv"), std::string(bytes.begin(), bytes.end()));

  std::ifstream in(Path("plain.icwv"), std::ios::binary);
  // The passphrase matches nothing, which shows that it plays no part when the content is a plain
  // archive.
  EncryptedFileReader reader(in, "any passphrase");
  ASSERT_TRUE(reader.IsOpen());
  EXPECT_FALSE(reader.IsDecrypted());
  EXPECT_EQ(reader.GetContentSize(), bytes.size());
  // A deliberately bogus non-null value: the null found afterwards must have been stored by
  // ReadArchive. It must not be dereferenced.
  ISerializable* root = reinterpret_cast<ISerializable*>(1);
  EXPECT_TRUE(reader.ReadArchive(root));
  EXPECT_EQ(root, nullptr);
}

TEST_F(EncryptedFileTest, ALengthBeyondThePlainContentFails) {
  // "ICWV" read as a text length is far more than the file holds.
  WriteBytes(Path("short.icwv"), "ICWV\x03\0\0\0abc");
  std::ifstream in(Path("short.icwv"), std::ios::binary);
  EncryptedFileReader reader(in, kPassphrase);
  ASSERT_TRUE(reader.IsOpen());
  std::string text = "kept";
  // With the low byte first, the four letters give 0x56574349, or 1448559433 bytes. The read must
  // fail on that length and leave the string as it was.
  EXPECT_FALSE(reader.ReadText(text));
  EXPECT_EQ(text, "kept");
}

TEST_F(EncryptedFileTest, DamagedForeignAndCutFilesServeNothing) {
  const std::string text(3000, 'k');
  WriteTextFile(Path("good.dat"), text, kPassphrase);
  const std::string good = ReadBytes(Path("good.dat"));
  // The ciphertext must be longer than the text because of the length prefix, padding and
  // integrity data. At this size, the middle byte and the half cut below both fall well inside the
  // enciphered text.
  ASSERT_GT(good.size(), 3000u);

  struct Case {
    const char* name;
    std::string bytes;
    std::string passphrase;
    EncryptedFileStatus status;
  };
  // Works on a copy, so the cases stay independent. XOR with a single bit guarantees that the byte
  // really changes.
  auto flipped = [&](std::size_t at) {
    std::string b = good;
    b[at] ^= 0x40;
    return b;
  };
  // The status depends on where the damage lies. The first byte belongs to the salt that goes into
  // the key, so changing it looks the same as a wrong passphrase. Ten bytes are too few to test
  // the passphrase at all, so that cut counts as Damaged, as does an empty file.
  const Case cases[] = {
      {"other passphrase", good, "7Amber Harbor Lake8", EncryptedFileStatus::WrongPassphrase},
      {"first byte changed", flipped(0), kPassphrase, EncryptedFileStatus::WrongPassphrase},
      {"middle byte changed", flipped(good.size() / 2), kPassphrase, EncryptedFileStatus::Damaged},
      {"last byte changed", flipped(good.size() - 1), kPassphrase, EncryptedFileStatus::Damaged},
      {"cut by one byte", good.substr(0, good.size() - 1), kPassphrase, EncryptedFileStatus::Damaged},
      {"cut in half", good.substr(0, good.size() / 2), kPassphrase, EncryptedFileStatus::Damaged},
      {"cut inside the header", good.substr(0, 10), kPassphrase, EncryptedFileStatus::Damaged},
      {"empty file", "", kPassphrase, EncryptedFileStatus::Damaged},
      {"extra byte appended", good + "x", kPassphrase, EncryptedFileStatus::Damaged},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteBytes(Path("bad.dat"), c.bytes);
    std::ifstream in(Path("bad.dat"), std::ios::binary);
    EncryptedFileReader reader(in, c.passphrase);
    EXPECT_FALSE(reader.IsOpen());
    EXPECT_EQ(reader.GetStatus(), c.status);
    // Nothing may be left to read after a failure, even where most of the content would decrypt
    // correctly, as with a changed last byte.
    EXPECT_EQ(reader.Remaining(), 0u);
    std::string back = "unchanged";
    EXPECT_FALSE(reader.ReadText(back));
    EXPECT_EQ(back, "unchanged");

    // The whole-file helper must refuse the same bytes and keep the caller's string too; its
    // status argument is optional and is omitted here.
    EXPECT_FALSE(ReadEncryptedTextFile(Path("bad.dat"), back, c.passphrase));
    EXPECT_EQ(back, "unchanged");
  }
}

TEST_F(EncryptedFileTest, MissingFileIsUnreadable) {
  // Opening a missing file leaves the stream in a failed state. The reader has to tell this from
  // an empty file, which opens and is reported as Damaged.
  std::ifstream in(Path("no-such-file.dat"), std::ios::binary);
  EncryptedFileReader reader(in, kPassphrase);
  EXPECT_FALSE(reader.IsOpen());
  EXPECT_EQ(reader.GetStatus(), EncryptedFileStatus::Unreadable);

  std::string text = "unchanged";
  // Starts as Ok so that the expected value can only come from the call.
  EncryptedFileStatus status = EncryptedFileStatus::Ok;
  EXPECT_FALSE(ReadEncryptedTextFile(Path("no-such-file.dat"), text, kPassphrase, &status));
  EXPECT_EQ(status, EncryptedFileStatus::Unreadable);
  EXPECT_EQ(text, "unchanged");
}

TEST_F(EncryptedFileTest, WriterReportsAFailingStreamAndEndsOnce) {
  std::ostringstream out;
  EncryptedFileWriter writer(out, kPassphrase);
  ASSERT_TRUE(writer.WriteText("abc"));
  EXPECT_TRUE(writer.Finish());
  // A second Finish must report success again without adding to the output; the read below shows
  // that the message is still intact and that the late text did not get in.
  EXPECT_TRUE(writer.Finish());
  EXPECT_FALSE(writer.WriteText("late"));
  std::istringstream in(out.str());
  EncryptedFileReader reader(in, kPassphrase);
  std::string back;
  ASSERT_TRUE(reader.ReadText(back));
  EXPECT_EQ(back, "abc");

  // An output stream does not create missing folders, so this one fails to open and every write to
  // it fails.
  std::ofstream closed(Path("missing-folder/x.dat"), std::ios::binary);
  ASSERT_FALSE(closed.is_open());
  EncryptedFileWriter failing(closed, kPassphrase);
  // The result is deliberately not tested: what matters is that the failure has surfaced by the
  // time Finish is called.
  failing.WriteText(std::string(5000, 'z'));
  EXPECT_FALSE(failing.Finish());
}

TEST_F(EncryptedFileTest, WholeFileHelpersReplaceTheFileOnlyWhenComplete) {
  // A backslash-joined path is accepted.
  const std::string path = m_folder + "\\data.dat";
  ASSERT_TRUE(WriteEncryptedTextFile(path, "first", kPassphrase));
  ASSERT_TRUE(WriteEncryptedTextFile(path, "second", kPassphrase));
  std::string text;
  // Reading through the forward-slash path proves that the backslash was taken as a separator. On
  // this platform it could otherwise have become part of the file name.
  ASSERT_TRUE(ReadEncryptedTextFile(Path("data.dat"), text, kPassphrase));
  EXPECT_EQ(text, "second");
  // No temporary files stay behind.
  int files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(m_folder)) {
    (void)entry;
    ++files;
  }
  EXPECT_EQ(files, 1);

  // A missing parent folder is an error, and the helper must not create it as a side effect.
  EXPECT_FALSE(WriteEncryptedTextFile(Path("missing-folder/data.dat"), "x", kPassphrase));
  EXPECT_FALSE(std::filesystem::exists(Path("missing-folder")));

  // A backup is never written over a device or through a link.
  std::filesystem::create_symlink(Path("data.dat"), Path("link.dat"));
  EXPECT_FALSE(WriteEncryptedTextFile(Path("link.dat"), "third", kPassphrase));
  EXPECT_TRUE(std::filesystem::is_symlink(Path("link.dat")));
  EXPECT_FALSE(WriteEncryptedTextFile("/dev/null", "third", kPassphrase));
  // If a finished file were renamed over the device, a regular file would stand in its place, so
  // the type is checked as well as the result.
  EXPECT_TRUE(std::filesystem::is_character_file("/dev/null"));
  ASSERT_TRUE(ReadEncryptedTextFile(Path("data.dat"), text, kPassphrase));
  EXPECT_EQ(text, "second");
}

// A text of several megabytes goes to the file a piece at a time: it reads
// back whole, wherever the pieces were cut.
TEST_F(EncryptedFileTest, LargeTextsReadBackWholeFromTheWholeFileHelpers) {
  // The sizes are 1048576 and 3158073 bytes, one a power of two and the other not, so the text
  // does not end at the same point of a piece in both.
  for (const size_t size : {size_t{1} << 20, (size_t{3} << 20) + 12345}) {
    std::string text(size, ' ');
    // The division moves the pattern on by one letter every 4096 bytes. A bare 26-letter cycle
    // could hide pieces that were swapped or repeated.
    for (size_t i = 0; i < size; ++i) text[i] = static_cast<char>('a' + (i * 31 + i / 4096) % 26);
    ASSERT_TRUE(WriteEncryptedTextFile(Path("large.dat"), text, kPassphrase, true)) << size;
    std::string back;
    ASSERT_TRUE(ReadEncryptedTextFile(Path("large.dat"), back, kPassphrase)) << size;
    // Compares to a bool first, so a mismatch does not print megabytes of text.
    EXPECT_EQ(back == text, true) << size;
  }
}

// The check of a file just written: it holds only when the file deciphers
// under the passphrase, whole, to exactly the text, whether the text spans
// many pieces of the reading or one.
TEST_F(EncryptedFileTest, AFileHoldsOnlyTheExactTextItWasWrittenWith) {
  std::string large((size_t{2} << 20) + 777, ' ');
  for (size_t i = 0; i < large.size(); ++i) large[i] = static_cast<char>('a' + (i * 7 + i / 1000) % 26);
  for (const std::string& text : {std::string(), std::string("<Database>\n</Database>\n"), large}) {
    const std::string label = std::to_string(text.size());
    ASSERT_TRUE(WriteEncryptedTextFile(Path("held.dat"), text, kPassphrase, true)) << label;
    const std::string bytes = ReadBytes(Path("held.dat"));
    EXPECT_TRUE(EncryptedTextFileHolds(Path("held.dat"), text, kPassphrase)) << label;

    std::string changed = text + "x";
    EXPECT_FALSE(EncryptedTextFileHolds(Path("held.dat"), changed, kPassphrase)) << label;
    // An empty text has no byte to change, and size() - 1 would wrap round to the largest value,
    // making substr return the same empty text, which the file does hold.
    if (!text.empty()) {
      changed = text;
      // Same length, one bit different. Together with the longer text above and the shorter one
      // below, this covers a mismatch in content and in length both ways.
      changed[changed.size() / 2] ^= 0x01;
      EXPECT_FALSE(EncryptedTextFileHolds(Path("held.dat"), changed, kPassphrase)) << label;
      EXPECT_FALSE(EncryptedTextFileHolds(Path("held.dat"), text.substr(0, text.size() - 1), kPassphrase)) << label;
    }
    EXPECT_FALSE(EncryptedTextFileHolds(Path("held.dat"), text, "another passphrase")) << label;

    // A byte of the file changed, the file cut short, or grown.
    const struct {
      const char* name;
      std::string bytes;
    } damaged[] = {
        {"flipped", [&] {
           std::string b = bytes;
           b[b.size() / 2] ^= 0x01;
           return b;
         }()},
        {"last flipped", [&] {
           std::string b = bytes;
           b.back() ^= 0x01;
           return b;
         }()},
        {"cut", bytes.substr(0, bytes.size() - 1)},
        {"grown", bytes + '\0'},
        {"empty", std::string()},
    };
    // The damaged copies go to a separate file, so held.dat stays intact throughout.
    for (const auto& d : damaged) {
      WriteBytes(Path("damaged.dat"), d.bytes);
      EXPECT_FALSE(EncryptedTextFileHolds(Path("damaged.dat"), text, kPassphrase)) << label << " " << d.name;
    }
    // The same text in the plain form, or in the older cipher, is not the
    // file that was written.
    WriteBytes(Path("plain.dat"), "ICWV" + PlainText(text));
    EXPECT_FALSE(EncryptedTextFileHolds(Path("plain.dat"), text, kPassphrase)) << label;
    WriteBytes(Path("legacy.dat"), EncryptWith<CryptoPP::LegacyEncryptorWithMAC>(PlainText(text), kPassphrase));
    EXPECT_FALSE(EncryptedTextFileHolds(Path("legacy.dat"), text, kPassphrase)) << label;
  }
  // The expected text is empty, so a missing file must not pass for a file with an empty text.
  EXPECT_FALSE(EncryptedTextFileHolds(Path("missing.dat"), "", kPassphrase));
}

// The text of a file of the current form, deciphered straight into its
// place: exactly what the whole-file reader reads, and for every file that
// reader would not read as that form's one text, nothing (the text given is
// left as it was).
TEST_F(EncryptedFileTest, TheCurrentFormIsReadInPlaceOrNotAtAll) {
  std::string large((size_t{2} << 20) + 777, ' ');
  for (size_t i = 0; i < large.size(); ++i) large[i] = static_cast<char>('a' + (i * 7 + i / 1000) % 26);
  for (const std::string& text : {std::string(), std::string("<Database>\n</Database>\n"), large}) {
    const std::string label = std::to_string(text.size());
    ASSERT_TRUE(WriteEncryptedTextFile(Path("read.dat"), text, kPassphrase, true)) << label;
    std::string back = "before";
    ASSERT_TRUE(ReadCurrentFormTextFile(Path("read.dat"), back, kPassphrase)) << label;
    EXPECT_EQ(back, text) << label;
    std::string whole;
    // Both readers must agree on a good file; this ties the in-place reader to the general one.
    ASSERT_TRUE(ReadEncryptedTextFile(Path("read.dat"), whole, kPassphrase)) << label;
    EXPECT_EQ(back, whole) << label;

    const std::string bytes = ReadBytes(Path("read.dat"));
    std::string flipped = bytes, lastFlipped = bytes;
    flipped[flipped.size() / 2] ^= 0x01;
    lastFlipped.back() ^= 0x01;
    // The last three entries are enciphered correctly under the right passphrase, so decryption
    // and integrity checks pass and only the check of the content can refuse them. For the 23-byte
    // text, "length too long" keeps the prefix of 23 but only 11 bytes after it.
    const struct {
      const char* name;
      std::string bytes;
    } refused[] = {
        {"flipped", flipped},
        {"last flipped", lastFlipped},
        {"cut", bytes.substr(0, bytes.size() - 1)},
        {"grown", bytes + '\0'},
        {"empty", std::string()},
        {"plain", "ICWV" + PlainText(text)},
        {"older form", EncryptWith<CryptoPP::LegacyEncryptorWithMAC>(PlainText(text), kPassphrase)},
        // Whole files whose content is not one text: a length naming more
        // bytes than follow, fewer, or no length at all.
        {"length too long",
         EncryptWith<CryptoPP::DefaultEncryptorWithMAC>(PlainText(text).substr(0, 4 + text.size() / 2), kPassphrase)},
        {"bytes after the text", EncryptWith<CryptoPP::DefaultEncryptorWithMAC>(PlainText(text) + "x", kPassphrase)},
        {"no length", EncryptWith<CryptoPP::DefaultEncryptorWithMAC>(std::string("\x01\x00"), kPassphrase)},
    };
    for (const auto& r : refused) {
      // For an empty text this entry would be the complete prefix, naming 0 bytes with 0
      // following. That is a valid file and would rightly be read.
      if (text.empty() && std::string(r.name) == "length too long") continue;
      WriteBytes(Path("refused.dat"), r.bytes);
      // Set again for each entry, so every refusal is checked separately for leaving the text
      // alone.
      std::string kept = "kept";
      EXPECT_FALSE(ReadCurrentFormTextFile(Path("refused.dat"), kept, kPassphrase)) << label << " " << r.name;
      EXPECT_EQ(kept, "kept") << label << " " << r.name;
    }
    std::string kept = "kept";
    EXPECT_FALSE(ReadCurrentFormTextFile(Path("read.dat"), kept, "another passphrase")) << label;
    EXPECT_EQ(kept, "kept") << label;
  }
  std::string kept = "kept";
  EXPECT_FALSE(ReadCurrentFormTextFile(Path("missing.dat"), kept, kPassphrase));
  EXPECT_EQ(kept, "kept");
}

// A disk that fills up while a large file is written (a file size limit in
// a child process stands in for it): the write is reported as failed, and
// the earlier file stays whole with no new file beside it.
// The system's reason for a failed write is told: a file size limit in a
// child process stands in for a full disk.
TEST_F(EncryptedFileTest, AWriteThatFailsTellsTheSystemsReason) {
  // The size limit and the signal setting apply to the whole process, so they are confined to a
  // child and cannot affect the other tests.
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // By default this signal kills the process when the limit is passed. Ignored, it lets the
    // write fail with EFBIG, the reason the message is compared with.
    std::signal(SIGXFSZ, SIG_IGN);
    // The limit is 65536 bytes and the text is 1048576, so the write cannot fit. The child reports
    // through its exit code and leaves with _exit, which skips the exit handlers inherited from
    // the parent.
    rlimit limit{1 << 16, 1 << 16};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    std::string failure;
    const bool written =
        WriteEncryptedTextFile(Path("full.dat"), std::string(1 << 20, 'n'), kPassphrase, true, &failure);
    ::_exit(!written && failure == std::strerror(EFBIG) ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  // The exit code means something only after a normal exit; a child killed by a signal fails here
  // instead.
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "the failure did not name the system's reason";
}

TEST_F(EncryptedFileTest, AWriteThatFailsPartWayLeavesTheEarlierFileWhole) {
  // Written before the fork, without any limit, to give the failing write something to destroy.
  ASSERT_TRUE(WriteEncryptedTextFile(Path("dump.dat"), "earlier", kPassphrase, true));
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    std::signal(SIGXFSZ, SIG_IGN);
    // The limit is 1572864 bytes, half of the 3145728-byte text, so the failure comes after a good
    // part of the file has been written and not at the start.
    rlimit limit{(3 << 20) / 2, (3 << 20) / 2};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    const bool written = WriteEncryptedTextFile(Path("dump.dat"), std::string(3 << 20, 'n'), kPassphrase, true);
    ::_exit(written ? 1 : 0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "the write reported success";
  std::string text;
  ASSERT_TRUE(ReadEncryptedTextFile(Path("dump.dat"), text, kPassphrase));
  EXPECT_EQ(text, "earlier");
  int files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(m_folder)) {
    (void)entry;
    ++files;
  }
  // Just dump.dat remains: the partly written file must have been removed by the failed call
  // itself, since the child exits right after it.
  EXPECT_EQ(files, 1);
}

}  // namespace
