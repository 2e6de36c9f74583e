// The text of Office Sync: Mac OS Roman in its files and replies, UTF-8 for
// everyone else. Mac OS Roman is read by the standard table (0xC6 is U+2206
// INCREMENT, 0xF0 the Apple logo U+F8FF, 0xDB the euro sign), so the library
// and the agent decode its text alike.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace osync {

// Every Mac OS Roman byte has a character.
std::string macRomanToUTF8(std::string_view macRoman);
// Fails for text that is not UTF-8 or has a character Mac OS Roman lacks.
std::optional<std::string> utf8ToMacRoman(std::string_view utf8);
bool isValidUTF8(std::string_view text);
// Appends the code point as UTF-8 (at most U+10FFFF, no surrogates).
void appendUTF8(std::string& out, char32_t cp);

} // namespace osync
