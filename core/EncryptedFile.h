#pragma once
#include <cstddef>
#include <cstdint>
#include <istream>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "core/HArchive.h"

// The program's encrypted data files: backups and safety dumps, the broker
// information file, exported import profiles and transaction archives.
//
// A data file is the output of the passphrase-based cipher with a message
// authentication code (today AES with SHA-256 key derivation and HMAC) over the
// plain bytes written through the archive operations. Every file of the
// program holds one text: a 4-byte little-endian length, then the bytes.
//
// The usual pattern:
//   std::ofstream out(path, std::ios::binary);
//   EncryptedFileWriter writer(out, passphrase);
//   writer.WriteText(text);
//   bool ok = writer.Finish();          // or let the destructor finish it
// and
//   std::ifstream in(path, std::ios::binary);
//   EncryptedFileReader reader(in, passphrase);
//   bool ok = reader.IsOpen() && reader.ReadText(text);
// WriteEncryptedTextFile and ReadEncryptedTextFile below do both in one call.
//
// The passphrase of the program's own files is GetDataPassphrase()
// (core/ProgramGlobals.h). Nothing here throws.

// Writes an encrypted data file into an output stream (opened in binary mode
// by the caller). The bytes are encrypted on their way to the stream; the file
// is complete only once Finish (or the destructor) has ended the message.
class EncryptedFileWriter : public HArchiveWriter {
 public:
  EncryptedFileWriter(std::ostream& out, const char* passphrase);
  EncryptedFileWriter(std::ostream& out, const std::string& passphrase);
  // Finishes the file when Finish has not been called.
  ~EncryptedFileWriter() override;

  // Ends the message: the last cipher block and the authentication code go
  // into the stream, which is then flushed. True when every byte reached the
  // stream and the stream is still good. Writes after it fail; a second call
  // gives the first call's answer.
  bool Finish();

  // The text operation under the name the data-file users know it by.
  bool WriteString(const std::string& text) { return WriteText(text); }

 protected:
  // Hands the bytes to the cipher, not as the end of the message.
  bool WriteRaw(const void* data, std::size_t count) override;

 private:
  struct Cipher;

  std::ostream& m_out;
  std::unique_ptr<Cipher> m_cipher;
  bool m_finished = false;
  bool m_finishResult = false;
};

// How opening a data file went.
enum class EncryptedFileStatus {
  Ok,               // the content is ready to be read
  Unreadable,       // the stream could not be measured or read (no such file)
  WrongPassphrase,  // the passphrase does not open the file, or it is no data file
  Damaged,          // the authentication code does not match: changed or cut short
};

// Reads an encrypted data file from an input stream (opened in binary mode).
// The whole file is decrypted into memory when the reader is built; reads are
// then served from there. A file that begins with the plain archive mark
// "ICWV" is taken as it stands, without decryption.
//
// Files of the current form and of the older form (DES-EDE2 with SHA-1) both
// open. A missing file, a wrong passphrase, a changed byte or a cut file leave
// the reader closed: IsOpen() is false and every read fails, so no partial
// content is ever served.
class EncryptedFileReader : public HArchiveReader {
 public:
  EncryptedFileReader(std::istream& in, const char* passphrase);
  EncryptedFileReader(std::istream& in, const std::string& passphrase);
  ~EncryptedFileReader() override;

  bool IsOpen() const { return m_status == EncryptedFileStatus::Ok; }
  EncryptedFileStatus GetStatus() const { return m_status; }
  // True when the content was decrypted; false for a plain archive (and for a
  // reader that did not open).
  bool IsDecrypted() const { return m_decrypted; }
  // The number of content bytes (decrypted or plain).
  std::size_t GetContentSize() const { return m_content.size(); }

  // The text operation under the name the data-file users know it by.
  bool ReadString(std::string& text) { return ReadText(text); }

  // Content bytes not yet read; 0 for a reader that did not open.
  std::uint64_t Remaining() const override;

 protected:
  bool ReadRaw(void* data, std::size_t count) override;

 private:
  void Open(std::istream& in, const std::string& passphrase);

  std::vector<std::uint8_t> m_content;
  std::size_t m_position = 0;
  bool m_decrypted = false;
  EncryptedFileStatus m_status = EncryptedFileStatus::Unreadable;
};

// Writes one text as an encrypted data file at the path (folder texts joined
// with backslashes are accepted). The new file is written beside the old one
// under a temporary name and only then takes its place, so a failed write
// leaves an existing file as it was. With ownerOnly the file is readable and
// writable by its owner alone (mode 0600), for files that carry credentials.
// True when the file is complete; otherwise, when the system refused a step
// (a full disk, a refused folder), failure receives its reason in words.
bool WriteEncryptedTextFile(const std::string& path, const std::string& text, const std::string& passphrase,
                            bool ownerOnly = false, std::string* failure = nullptr);

// Reads the one text of an encrypted data file. False, with the text
// unchanged, when the file is missing, the passphrase wrong, the file damaged
// or its content no text; the status (when asked for) tells which.
bool ReadEncryptedTextFile(const std::string& path, std::string& text, const std::string& passphrase,
                           EncryptedFileStatus* status = nullptr);

// Whether the file at the path is an encrypted data file of the current form
// under the passphrase, whole (its authentication code holds) and holding
// exactly the one text given: the check of a file just written, before what
// it saved is let go. The file is deciphered a piece at a time and compared
// on the way, never held whole.
bool EncryptedTextFileHolds(const std::string& path, const std::string& text, const std::string& passphrase);

// Reads the one text of an encrypted data file of the current form under the
// passphrase: deciphered a piece at a time straight into the text, never
// held whole twice. False, with the text unchanged, for any other file (an
// older form, another passphrase, a plain archive, a damaged or cut file or
// none): the caller may then try ReadEncryptedTextFile or EncryptedFileReader.
bool ReadCurrentFormTextFile(const std::string& path, std::string& text, const std::string& passphrase);
