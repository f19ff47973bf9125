// The settings command poller: lets another program drive the supplies by
// writing Settings_1.txt and Settings_2.txt. A letter acts once per change; to
// repeat a command the writer changes the letter to anything else for a tick
// and back.
#include "channel_engine.h"
#include "data_paths.h"
#include "report_frame.h"

namespace kolvane {

void ChannelEngine::PerformLetter(std::uint8_t letter) {
  switch (letter) {
    case kCommandStop: UsbStop(); break;
    case kCommandGo: UsbGo(); break;
    case kCommandRead: UsbRead(); break;
    case kCommandSet: UsbSetFromSettings(); break;
    default: break;  // names no operation
  }
}

SettingsReading ReadSettingsFiles(IOFile& files) {
  // Both files on every tick, whatever the channel count.
  SettingsReading reading;
  for (int i = 0; i < kChannelSlots; ++i) reading.record[i] = files.ReadSettings(SettingsFile(i));
  return reading;
}

void ChannelEngine::ApplySettings(const SettingsReading& reading) {
  // A read that gave no bytes (a missing or unreadable file, or one caught
  // between being truncated and written again) is no command: the channel
  // keeps its record and its last letter, so the same letter read afterwards
  // is no change.
  for (int i = 0; i < kChannelSlots; ++i) {
    if (reading.record[i]) settings_[i] = *reading.record[i];
  }
  for (int i = 0; i < link_.ChannelCount(); ++i) {
    if (!reading.record[i]) continue;
    const std::uint8_t letter = settings_[i].command;
    if (letter == last_command_[i]) continue;
    PerformLetter(letter);
    last_command_[i] = letter;  // whatever the operation did, and for any byte
  }
}

}  // namespace kolvane
