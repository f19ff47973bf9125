#pragma once
// Text that a window draws again and again (a chart's tick labels, titles
// and legend), laid out once: each text is kept as a bitmap of black text
// on white, with its size, and copied where it goes. Laying text out (pango
// on GTK) costs more than all the lines of a chart; copying a bitmap of it
// costs little. Black text only.
#include <wx/bitmap.h>
#include <wx/dc.h>
#include <wx/font.h>
#include <wx/string.h>

#include <map>

namespace kolvane {

class LabelBitmaps {
 public:
  // More kept than this and all are dropped: the time labels of a run of
  // days would otherwise grow without end.
  static constexpr std::size_t kKept = 512;

  // `dc` lays the text out when it is new; its font must be `font`, the
  // one the labels are made in (a new font drops them all).
  wxSize Extent(wxDC& dc, const wxString& text);
  void Draw(wxDC& dc, const wxString& text, int x, int y);
  // The height of a line of text in `dc`'s font.
  int LineHeight(wxDC& dc);

 private:
  struct Label {
    wxSize extent;
    wxBitmap bitmap;  // made at its first Draw
  };
  Label& Find(wxDC& dc, const wxString& text);
  wxBitmap Render(const wxString& text, const wxSize& extent) const;

  wxFont font_;
  double scale_ = 0;
  int line_height_ = 0;
  std::map<wxString, Label> labels_;
};

}  // namespace kolvane
