#pragma once
// Texts live as bytes in the code page of their language, in files and in the
// core; they are decoded to UTF-8 only where a person sees them.
#include <string>
#include <string_view>

namespace vrx {

// The code page of a language index 0..4 (folders language1..language5):
// 0 Japanese (CP932), 2 Chinese (CP936), the others Western (CP1252).
std::string CodePageOfLanguage(int language);

// Decodes bytes of codePage to UTF-8. A byte sequence that is not valid in
// the code page becomes U+FFFD; decoding never fails.
std::string ToUtf8(std::string_view bytes, const std::string& codePage);

// Encodes UTF-8 into codePage. A character the code page lacks becomes "?".
// Returns false (and an empty string) only when the code page is unknown.
bool FromUtf8(std::string_view utf8, const std::string& codePage, std::string& out);
std::string FromUtf8(std::string_view utf8, const std::string& codePage);

}  // namespace vrx
