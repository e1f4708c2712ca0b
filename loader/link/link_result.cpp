/*
 * Turns a link result code into English text: the table is searched first, then ranges cover
 * exception replies and gateway status bytes that have no entry.
 */
#include "loader/link/link_result.h"

namespace vrx::link {

namespace {

// A code paired with its fixed text.
struct Entry {
  int code;
  const char* text;
};

// Codes that have a text of their own. Exception replies and gateway status
// bytes without an entry get the generic texts below.
constexpr Entry kTexts[] = {
    {kLinkOk, "success"},
    {kPortOpenFailed, "the port cannot be opened"},
    {kPortNotOpen, "port not open, or the gateway frame could not be written"},
    {kGatewayNoReply, "no valid gateway reply frame"},
    {kRequestNotWritten, "the request could not be written completely"},
    {kRequestInvalid, "the request cannot be built (register, station or block size)"},
    {kNoReply, "no reply, or a reply longer than expected"},
    {kReplyCrcWrong, "the reply is damaged (CRC wrong)"},
    {kReplyOtherAddress, "the reply came from another address or answers another request"},
    {kEchoValueWrong, "the module answered the write with another value: it did not take it"},
    {ExceptionResult(1), "exception 1: illegal function"},
    {ExceptionResult(2), "exception 2: illegal data address"},
    {ExceptionResult(3), "exception 3: illegal data value"},
    {kByteCountWrong,
     "the reply carries another number of bytes than asked for, or exception 4: "
     "slave device failure"},
    {ExceptionResult(5), "exception 5: acknowledge"},
    {ExceptionResult(6), "exception 6: slave device busy"},
    {ExceptionResult(8), "exception 8: memory parity error"},
    {ExceptionResult(10), "exception 10: gateway path unavailable"},
    {ExceptionResult(11), "exception 11: gateway target device failed to respond"},
};

}  // namespace

// The table comes first, so -11 reads as another address rather than "exception 0", and -15 gets
// the text that covers both meanings.
std::string LinkResultText(int code) {
  for (const auto& e : kTexts)
    if (e.code == code) return e.text;
  // At or below -11 the exception code is -11 - code: -18 gives "exception 7".
  if (code <= ExceptionResult(0)) return "exception " + std::to_string(-11 - code);
  // Positive codes up to 255 without an entry are passed-on gateway status bytes, so 3 gives
  // "gateway status 3".
  if (code > 0 && code <= 255) return "gateway status " + std::to_string(code);
  // Whatever is left, such as -5 or 300, is shown as the bare number.
  return "result " + std::to_string(code);
}

}  // namespace vrx::link
