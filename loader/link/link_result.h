#pragma once
// Result codes of the device link, in one place. 0 is success; positive codes
// are port and line failures (in gateway mode also the gateway's own status
// byte, passed on unchanged), negative codes are answers of the module.
#include <string>

namespace vrx::link {

inline constexpr int kLinkOk = 0;
inline constexpr int kPortOpenFailed = -1;      // OpenLinkPort: the port cannot be opened
inline constexpr int kPortNotOpen = 1;          // no port (gateway: also the frame not written)
inline constexpr int kGatewayNoReply = 2;       // gateway: no valid reply frame
inline constexpr int kRequestNotWritten = 10;   // the request was not written completely
inline constexpr int kRequestInvalid = 11;      // the request cannot be built; nothing was sent
inline constexpr int kNoReply = 20;             // no reply, or a reply longer than expected
inline constexpr int kReplyCrcWrong = 21;       // the reply is damaged (CRC wrong, or too short)
inline constexpr int kReplyOtherAddress = -11;  // from another address, or to another function
inline constexpr int kByteCountWrong = -15;     // a read's reply carries another number of bytes
// A write's echo carries another value than was sent: the module did not
// take it. No exception reply gives -10 (that would be exception code -1).
inline constexpr int kEchoValueWrong = -10;

// The result of an exception reply with exception code e (-12 for 1, -13 for
// 2, ...). Code 4 gives -15, the same as kByteCountWrong: the two cannot be
// told apart by the code.
constexpr int ExceptionResult(int e) {
  return -11 - e;
}
inline constexpr int kIllegalDataAddress = ExceptionResult(2);  // -13
inline constexpr int kIllegalDataValue = ExceptionResult(3);    // -14

// A readable English text for every result code, for messages, command-line
// tools and diagnostics (the debug log keeps its own line format).
std::string LinkResultText(int code);

}  // namespace vrx::link
