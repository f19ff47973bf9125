#include "settings_scanner.h"

#include <cstdint>

namespace kolvane {
namespace {

bool IsTokenCharacter(unsigned char b) {
  return (b >= '0' && b <= '9') || (b >= 'A' && b <= 'Z');
}

bool IsSeparator(unsigned char b) {
  return b == '\t' || b == '\r' || b == ' ' || b == '/' || b == ':';
}

constexpr unsigned char kCommentStart = ';';
constexpr unsigned char kLineFeed = '\n';

class TokenBuffer {
 public:
  void AppendCharacter(unsigned char b) {
    if (Store(b)) last_is_token_ = true;
  }
  // A NUL after a token; none before the first token or after another NUL.
  void EndToken() {
    if (last_is_token_ && Store('\0')) last_is_token_ = false;
  }
  // The digits from `at` up to the first non-digit (or the end of the
  // buffer), their exact value modulo `modulus`.
  std::uint32_t NumberAt(std::size_t at, std::uint32_t modulus) const {
    std::uint32_t value = 0;
    for (std::size_t i = at; i < kTokenBufferSize && bytes_[i] >= '0' && bytes_[i] <= '9'; ++i) {
      value = (value * 10 + (bytes_[i] - '0')) % modulus;
    }
    return value;
  }
  unsigned char At(std::size_t i) const { return bytes_[i]; }

 private:
  bool Store(unsigned char b) {
    if (used_ == kTokenBufferSize) return false;  // the surplus is dropped
    bytes_[used_++] = b;
    return true;
  }
  // Cleared, so positions the file does not reach read as NUL, and a last
  // token that runs to the end of the data is ended by the NUL after it.
  unsigned char bytes_[kTokenBufferSize] = {};
  std::size_t used_ = 0;
  bool last_is_token_ = false;
};

}  // namespace

SettingsRecord ScanSettings(const unsigned char* data, std::size_t length) {
  if (length > kSettingsReadLimit) length = kSettingsReadLimit;
  TokenBuffer tokens;
  for (std::size_t i = 0; i < length; ++i) {
    const unsigned char b = data[i];
    if (IsTokenCharacter(b)) {
      tokens.AppendCharacter(b);
    } else if (IsSeparator(b)) {
      tokens.EndToken();
    } else if (b == kCommentStart) {
      if (i > 0 && IsTokenCharacter(data[i - 1])) tokens.EndToken();
      while (i + 1 < length && data[i + 1] != kLineFeed) ++i;
      ++i;  // past the LF, if there is one
    }
  }
  SettingsRecord record;
  record.command = tokens.At(0);
  record.voltage = static_cast<std::uint16_t>(tokens.NumberAt(2, 65536));
  record.polarity = static_cast<std::uint8_t>(tokens.NumberAt(7, 256));
  return record;
}

}  // namespace kolvane
