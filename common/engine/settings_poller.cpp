// The settings command poller: lets another program drive the supplies by
// writing Settings_1.txt and Settings_2.txt. A letter acts once per change; to
// repeat a command the writer changes the letter to anything else for a tick
// and back.
#include "channel_engine.h"
#include "data_paths.h"
#include "process_files.h"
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

void ChannelEngine::PollSettings() {
  // Both files on every tick, whatever the channel count.
  settings_[0] = SettingsFiles[0].ReadSettings(SettingsPath(0));
  settings_[1] = SettingsFiles[1].ReadSettings(SettingsPath(1));
  for (int i = 0; i < link_.ChannelCount(); ++i) {
    const std::uint8_t letter = settings_[i].command;
    if (letter == last_command_[i]) continue;
    PerformLetter(letter);
    last_command_[i] = letter;  // whatever the operation did, and for any byte
  }
}

}  // namespace kolvane
