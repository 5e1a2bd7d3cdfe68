#pragma once
#include <string>
#include <vector>

// The one encoder for every value that enters SQL text.

// Text in its stored form: apostrophes and double quotes become &apos; and
// &quot;, and an ampersand that begins "&amp;", "&apos;" or "&quot;" (in any
// letter case) becomes &amp;, so that every text reads back as written.
std::string StoredText(const std::string& text);
// The text a stored form reads back as: each &amp;, &apos; and &quot; (in any
// letter case) becomes its character, in one pass, so a text that held an
// entity's name reads back as written. An ampersand that begins none of them
// stays, so a text stored before ampersands were escaped reads as it was.
std::string ReadStoredText(const std::string& storedText);
// The characters a stored text reads back as: each &apos;, &quot; and &amp;
// (in any letter case) counts as one, as does every UTF-8 character.
size_t StoredTextLength(const std::string& storedText);
// The stored text cut to at most maxChars of those characters: never inside
// an entity or a UTF-8 sequence.
std::string CutStoredText(const std::string& storedText, size_t maxChars);
// Escapes a text for use inside an SQL string literal (backslashes, quotes,
// NUL bytes and line ends), as the server's own escaping does.
std::string SqlEscape(const std::string& text);
// A complete SQL string literal of a text: stored form, escaped, in apostrophes.
std::string SqlText(const std::string& text);
// The same for a text that is already in its stored form.
std::string SqlStoredText(const std::string& storedText);
// True when the text is a plain decimal number (optional sign, digits, optional
// fraction and exponent; surrounding blanks allowed).
bool IsSqlNumber(const std::string& text);
// True when the text is a whole number (optional sign and digits).
bool IsSqlInteger(const std::string& text);
// The text, without surrounding blanks, as a whole number fit for a
// statement; false (number unchanged) when it is not one.
bool SqlWholeNumber(const std::string& text, std::string& number);
// A comma-separated list of text literals, for "in (...)".
std::string SqlTextList(const std::vector<std::string>& texts);
// A comma-separated list of numbers; false when one of them is not a number.
bool SqlNumberList(const std::vector<std::string>& numbers, std::string& list);
