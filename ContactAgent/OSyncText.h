// Text conversions of the contact agent. Office Sync speaks Mac OS Roman; the
// agent's callers speak UTF-8. Conversions go through iconv ("MACINTOSH").
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace osync {

// Every Mac OS Roman byte has a character, so this only fails without iconv.
std::optional<std::string> macRomanToUTF8(std::string_view macRoman);
// Fails for text that is not UTF-8 or has a character Mac OS Roman lacks.
std::optional<std::string> utf8ToMacRoman(std::string_view utf8);
bool isValidUTF8(std::string_view text);

} // namespace osync
