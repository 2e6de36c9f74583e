// The references of Office Sync's XML text: the five named ones (&amp; &lt;
// &gt; &quot; &apos;) and character references (&#233; &#xE9;). A character
// reference to no character XML holds (NUL, a surrogate, beyond U+10FFFF),
// and an "&" that starts no reference, stay as written. Text is UTF-8.
#pragma once

#include <string>
#include <string_view>

namespace osync {

// What becomes of a named reference other than the five.
enum class UnknownEntity { Drop, Keep };

std::string decodeReferences(std::string_view text, UnknownEntity unknown);

} // namespace osync
