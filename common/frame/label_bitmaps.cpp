#include "label_bitmaps.h"

#include <wx/dcmemory.h>
#include <wx/image.h>

namespace kolvane {

// Black text on nothing: drawn black on white, then each pixel's darkness
// made its opacity, so that the text's smoothed edges lie on whatever is
// under it as drawn text would.
wxBitmap LabelBitmaps::Render(const wxString& text, const wxSize& extent) const {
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

LabelBitmaps::Label& LabelBitmaps::Find(wxDC& dc, const wxString& text) {
  const double scale = dc.GetContentScaleFactor();
  if (!font_.IsSameAs(dc.GetFont()) || scale != scale_ || labels_.size() >= kKept) {
    labels_.clear();
    font_ = dc.GetFont();
    scale_ = scale;
    line_height_ = 0;
  }
  auto found = labels_.find(text);
  if (found == labels_.end()) found = labels_.emplace(text, Label{dc.GetTextExtent(text), wxBitmap()}).first;
  return found->second;
}

wxSize LabelBitmaps::Extent(wxDC& dc, const wxString& text) { return Find(dc, text).extent; }

int LabelBitmaps::LineHeight(wxDC& dc) {
  Find(dc, wxString());  // drops the labels of another font
  if (line_height_ == 0) line_height_ = dc.GetCharHeight();
  return line_height_;
}

void LabelBitmaps::Draw(wxDC& dc, const wxString& text, int x, int y) {
  Label& label = Find(dc, text);
  if (label.extent.x <= 0 || label.extent.y <= 0) return;
  if (!label.bitmap.IsOk()) label.bitmap = Render(text, label.extent);
  dc.DrawBitmap(label.bitmap, x, y, true);
}

}  // namespace kolvane
