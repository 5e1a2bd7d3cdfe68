#pragma once
#include <string>

// The sign-in passwords of the program's users (user_table.user_pwd), kept as
// salted PBKDF2-SHA256 hashes in the form "pbkdf2-sha256$iterations$salt$hash"
// (salt and hash in hexadecimal; 10,000 to 1,000,000 iterations, a salt of at
// least 8 bytes, a hash of 32). A stored value of at most 20 characters that
// does not begin with "pbkdf2" is a plain password of an earlier version: it
// is checked as it is and, on a match, replaced by its hash. Any other value
// is damaged and matches no password.

// The hash form of a password with a fresh random salt.
std::string HashUserPassword(const std::string& password);
// True when the stored value is of the hash form.
bool IsHashedPassword(const std::string& stored);
// True when the stored value is neither of the hash form nor an earlier
// version's plain password.
bool IsDamagedPassword(const std::string& stored);
// Compares a password with a stored value (either form), in time that does
// not depend on where they differ. A damaged value matches nothing.
bool PasswordMatches(const std::string& password, const std::string& stored);

// Stores the user's password hashed; an empty password removes it. False when
// the user id is not a number or the row cannot be written.
bool SetUserPassword(const std::string& userId, const std::string& password);
// True when the user's stored password is damaged (IsDamagedPassword): no
// password opens it until it is set again.
bool UserPasswordDamaged(const std::string& userId);
// True when the user has a password.
bool UserHasPassword(const std::string& userId);
// Checks the user's password; a matching plain stored value is replaced by
// its hash. False for a wrong password, an unknown user or no password set.
bool CheckUserPassword(const std::string& userId, const std::string& password);
