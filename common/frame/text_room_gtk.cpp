#include "text_room.h"

namespace kolvane {

int RoomBeyondText(wxTextCtrl*) {
  // wx measures the text a pixel short of what the GTK entry lays out (Pango
  // rounds the logical extent up), and the caret is drawn after the last
  // character: a text measured to the pixel would scroll by one.
  return 2;
}

}  // namespace kolvane
