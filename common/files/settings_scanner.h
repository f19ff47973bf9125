#pragma once
// The settings-file format, from bytes to record.
//
// Bytes fall in four classes:
//   token character  '0'-'9', 'A'-'Z'          appended to the token buffer
//   separator        TAB CR space '/' ':'       ends the token: a NUL follows it
//                                               unless the last byte stored is a NUL
//                                               (or nothing is stored yet)
//   comment start    ';'                        ends a token directly in front of it,
//                                               then skips up to and including LF
//   ignored          everything else (LF, lower case, '.', '-', NUL, 0x80-0xFF, ...)
//                                               skipped; a token goes on across it
// The token buffer holds 22 bytes and starts cleared; what does not fit is
// dropped. The record is read from fixed positions:
//   command   @0
//   voltage   digits from @2 up to the first non-digit, modulo 65536
//   polarity  digits from @7 up to the first non-digit, modulo 256
// So "S 1500 1" stores S\0 1500\0 1\0 and gives 'S', 1500, 1.
#include <cstddef>

#include "settings_record.h"

namespace kolvane {

// Only this many bytes of a settings file are ever looked at.
constexpr std::size_t kSettingsReadLimit = 619;
constexpr std::size_t kTokenBufferSize = 22;

SettingsRecord ScanSettings(const unsigned char* data, std::size_t length);

}  // namespace kolvane
