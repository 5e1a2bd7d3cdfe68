#pragma once
#include <string>

namespace platform {

// Secrets that the program must hand on in clear later (broker sign-on
// passwords) are kept encrypted at rest: AES-256-GCM under a key of this
// installation, held in the key file "secret.key" in the program home. The key
// file is made on first use, readable and writable by its owner only (mode
// 0600); a key file that others may read is tightened to 0600 when it is read.
//
// The stored form of a secret is the marker "$gcm1$" followed by the Base64
// text of nonce (12 bytes), cipher text and tag (16 bytes). The empty text
// stays empty. A stored text without the marker (data written before secrets
// were encrypted) reads as it stands.
//
// All functions are thread-safe and never throw.

// The marker that starts a stored (encrypted) secret.
extern const char* const kSecretMarker;

// The key file of the current program home.
std::string SecretKeyFilePath();

// True when the text is in the stored (encrypted) form.
bool IsEncryptedSecret(const std::string& text);

// The stored form of a secret; the key file is created when missing. False,
// and stored emptied, when no key can be read or made.
bool EncryptSecret(const std::string& secret, std::string& stored);

// The secret of a stored text. A text that is not in the stored form is
// returned unchanged. False, and secret emptied, when a stored text cannot be
// opened: no key file, another installation's key, or a changed or cut text.
bool DecryptSecret(const std::string& stored, std::string& secret);

// The text to write in place of a secret in a log: "********" for any
// non-empty secret, empty for an empty one.
std::string MaskSecret(const std::string& secret);

}  // namespace platform
