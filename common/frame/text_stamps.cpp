#include "text_stamps.h"

#include <wx/dcmemory.h>
#include <wx/image.h>

namespace kolvane {

// Black text on nothing: drawn black on white, then each pixel's darkness
// made its opacity, so that the text's smoothed edges lie on whatever is
// under it as drawn text would.
wxBitmap TextStamps::Render(const wxString& text, const wxSize& extent) const {
  wxBitmap drawn;
  drawn.CreateWithDIPSize(extent, scale_, 24);
  {
    wxMemoryDC memory(drawn);
    memory.SetBackground(*wxWHITE_BRUSH);
    memory.Clear();
    memory.SetFont(font_);
    memory.SetTextForeground(*wxBLACK);
    memory.DrawText(text, 0, 0);
  }
  wxImage image = drawn.ConvertToImage();
  image.InitAlpha();
  unsigned char* rgb = image.GetData();
  unsigned char* alpha = image.GetAlpha();
  const int pixels = image.GetWidth() * image.GetHeight();
  for (int i = 0; i < pixels; ++i, rgb += 3) {
    alpha[i] = static_cast<unsigned char>(255 - (rgb[0] + rgb[1] + rgb[2]) / 3);
    rgb[0] = rgb[1] = rgb[2] = 0;
  }
  return wxBitmap(image, 32, scale_);
}

TextStamps::Stamp& TextStamps::Find(wxDC& dc, const wxString& text) {
  const double scale = dc.GetContentScaleFactor();
  if (!font_.IsSameAs(dc.GetFont()) || scale != scale_ || stamps_.size() >= kKept) {
    stamps_.clear();
    font_ = dc.GetFont();
    scale_ = scale;
    line_height_ = 0;
  }
  auto found = stamps_.find(text);
  if (found == stamps_.end()) found = stamps_.emplace(text, Stamp{dc.GetTextExtent(text), wxBitmap()}).first;
  return found->second;
}

wxSize TextStamps::Extent(wxDC& dc, const wxString& text) { return Find(dc, text).extent; }

int TextStamps::LineHeight(wxDC& dc) {
  Find(dc, wxString());  // drops the stamps of another font
  if (line_height_ == 0) line_height_ = dc.GetCharHeight();
  return line_height_;
}

void TextStamps::Draw(wxDC& dc, const wxString& text, int x, int y) {
  Stamp& stamp = Find(dc, text);
  if (stamp.extent.x <= 0 || stamp.extent.y <= 0) return;
  if (!stamp.bitmap.IsOk()) stamp.bitmap = Render(text, stamp.extent);
  dc.DrawBitmap(stamp.bitmap, x, y, true);
}

}  // namespace kolvane
