#pragma once
#include <string>

// The sign-in passwords of the program's users (user_table.user_pwd), kept as
// salted PBKDF2-SHA256 hashes in the form "pbkdf2-sha256$iterations$salt$hash"
// (salt and hash in hexadecimal). A stored value not of that form is a plain
// password of an earlier version: it is checked as it is and, on a match,
// replaced by its hash.

// The hash form of a password with a fresh random salt.
std::string HashUserPassword(const std::string& password);
// True when the stored value is of the hash form.
bool IsHashedPassword(const std::string& stored);
// Compares a password with a stored value (either form), in time that does
// not depend on where they differ.
bool PasswordMatches(const std::string& password, const std::string& stored);

// Stores the user's password hashed; an empty password removes it. False when
// the user id is not a number or the row cannot be written.
bool SetUserPassword(const std::string& userId, const std::string& password);
// True when the user has a password.
bool UserHasPassword(const std::string& userId);
// Checks the user's password; a matching plain stored value is replaced by
// its hash. False for a wrong password, an unknown user or no password set.
bool CheckUserPassword(const std::string& userId, const std::string& password);
