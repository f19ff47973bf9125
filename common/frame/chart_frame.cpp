/*
 * Builds the chart window and links its two inputs to their results. A new reading sets a flag and
 * queues one deferred call, which renews the text, the screen reader's description and the plot
 * from the shared history. A save button asks for a path, then hands save_ that path and a closure
 * that makes the file's bytes from its own copy of the data. The window holds the history by
 * reference, as plot_ does, so the history must outlive both.
 */
#include "chart_frame.h"

#include <wx/button.h>
#include <wx/dcmemory.h>
#include <wx/filedlg.h>
#include <wx/panel.h>
#include <wx/sizer.h>

#include "reading_text.h"
#include "fixed_theme_look.h"
#include "png_image.h"
#include "screen_reader.h"

namespace kolvane {
namespace {

// Indexed by the choice's selection, so the order must match kSpanNames: selection 2 is "1 h" and
// kOneHour.
const ChartSpan kSpans[] = {ChartSpan::kOneMinute, ChartSpan::kTenMinutes, ChartSpan::kOneHour, ChartSpan::kAll};
const char* const kSpanNames[] = {"1 min", "10 min", "1 h", "All"};

wxString LatestOf(const ReadingHistory& history, int channel) {
  const Reading* r = history.Latest(channel);
  if (!r) return wxString::Format("HV %d: no reading", channel + 1);
  return wxString::Format("HV %d: %s mA, %s V", channel + 1, CurrentText(*r), VoltageText(*r));
}

}  // namespace

// Child windows belong to their wx parents, which delete them; the raw pointers kept here are
// never deleted by this class.
ChartFrame::ChartFrame(wxWindow* parent, const wxString& title, const ReadingHistory& history, SaveBytes save,
                       UtcOffset offset)
    : wxFrame(parent, wxID_ANY, title), history_(history), save_(std::move(save)), offset_(std::move(offset)) {
  FixThemeLook(this);
  auto* panel = new wxPanel(this);
  auto* controls = new wxBoxSizer(wxHORIZONTAL);
  controls->Add(new wxStaticText(panel, wxID_ANY, "Span:"), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 6);
  span_ = new wxChoice(panel, wxID_ANY);
  for (const char* name : kSpanNames) span_->Append(name);
  // SetSelection sends no wxEVT_CHOICE, so OnSpan does not run and the plot must itself start with
  // the same span.
  span_->SetSelection(1);  // 10 min
  SetAccessibleName(span_, "Span");
  controls->Add(span_, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 18);
  auto* save_chart = new wxButton(panel, wxID_ANY, "Save Chart...");
  auto* save_readings = new wxButton(panel, wxID_ANY, "Save Readings...");
  controls->Add(save_chart, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 6);
  controls->Add(save_readings, 0, wxALIGN_CENTER_VERTICAL);

  plot_ = new ChartPlot(panel, wxID_ANY, history_);
  // As wide as the widest values from the start: a new reading changes the
  // text, never the layout.
  latest_ = new wxStaticText(panel, wxID_ANY, "HV 1: 65.535 mA, 65535 V\nHV 2: 65.535 mA, 65535 V",
                             wxDefaultPosition, wxDefaultSize, wxST_NO_AUTORESIZE);
  // Measured while the sample is still the label; after the next line it would fit only the
  // current text, perhaps just "no reading".
  latest_->SetMinSize(latest_->GetBestSize());
  latest_->SetLabel(LatestText());
  auto* body = new wxBoxSizer(wxHORIZONTAL);
  body->Add(plot_, 1, wxEXPAND | wxRIGHT, 10);
  body->Add(latest_, 0, wxALIGN_TOP);

  auto* all = new wxBoxSizer(wxVERTICAL);
  all->Add(controls, 0, wxALL, 8);
  all->Add(body, 1, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 8);
  panel->SetSizer(all);
  auto* frame_sizer = new wxBoxSizer(wxVERTICAL);
  frame_sizer->Add(panel, 1, wxEXPAND);
  SetSizerAndFit(frame_sizer);

  span_->Bind(wxEVT_CHOICE, &ChartFrame::OnSpan, this);
  save_chart->Bind(wxEVT_BUTTON, &ChartFrame::OnSaveChart, this);
  save_readings->Bind(wxEVT_BUTTON, &ChartFrame::OnSaveReadings, this);
  // Needs span_ and plot_ to exist. described_ is still empty, so this first call always sets the
  // description.
  Describe();
}

wxString ChartFrame::LatestText() const { return LatestOf(history_, 0) + "\n" + LatestOf(history_, 1); }

wxString ChartFrame::Description() const {
  return wxString::Format("Current in milliamps and voltage in volts of HV 1 and HV 2 against time, the last %s. "
                          "Latest: %s; %s.",
                          span_->GetStringSelection() == "All" ? wxString("readings since start")
                                                               : span_->GetStringSelection(),
                          LatestOf(history_, 0), LatestOf(history_, 1));
}

void ChartFrame::Describe() {
  // A screen reader is told of a change: only a new text is one.
  const wxString description = Description();
  if (description == described_) return;
  described_ = description;
  SetAccessibleNameAndDescription(plot_, "Chart of the readings", description);
}

void ChartFrame::ReadingsChanged() {
  // Both channels' readings of one tick arrive one after the other: they
  // are shown together, once.
  if (update_due_) return;
  // A plain flag, so calls belong on the window's thread. Two readings in one tick queue one
  // ShowReadings: the second call returns above.
  update_due_ = true;
  CallAfter(&ChartFrame::ShowReadings);
}

void ChartFrame::ShowReadings() {
  update_due_ = false;
  const wxString latest = LatestText();
  if (latest_->GetLabel() != latest) latest_->SetLabel(latest);
  Describe();
  // Refreshed even when the text is unchanged: an equal reading still adds a point, and the time
  // window moves on.
  plot_->Refresh();
}

void ChartFrame::OnSpan(wxCommandEvent&) {
  const int chosen = span_->GetSelection();
  // The selection is -1 when nothing is chosen, which must not index kSpans.
  if (chosen >= 0) plot_->SetSpan(kSpans[chosen]);
  Describe();
}

void ChartFrame::SaveChart(const wxString& path) {
  // The toolkit draws only on the window's thread: the chart is drawn here,
  // as for a paint, and only its pixels go on to be encoded.
  const wxSize size = plot_->GetClientSize();
  wxBitmap bitmap(size);
  {
    // The inner block ends the device context, which releases the bitmap before it is converted.
    wxMemoryDC dc(bitmap);
    dc.SetFont(plot_->GetFont());
    plot_->Draw(dc, size, WallClock::now());
  }
  const wxImage image = bitmap.ConvertToImage();
  const int width = image.GetWidth();
  const int height = image.GetHeight();
  // Three bytes a pixel, red, green, blue: 640 by 420 gives 806400 bytes. The cast comes first so
  // that the product is computed as size_t.
  std::string rgb(reinterpret_cast<const char*>(image.GetData()), static_cast<std::size_t>(width) * height * 3);
  // The closure owns the pixels and does not capture this, so it can run after the window has
  // closed.
  save_(path, [width, height, rgb = std::move(rgb)] {
    return EncodePng(width, height, reinterpret_cast<const unsigned char*>(rgb.data()));
  });
}

// Readings that arrive after this call are not in the file.
void ChartFrame::SaveReadings(const wxString& path) {
  // A copy of the readings: far quicker than their text, which is made
  // off the window's thread.
  save_(path, [history = history_, offset = offset_] { return ReadingsCsv(history, offset); });
}

void ChartFrame::OnSaveChart(wxCommandEvent&) {
  wxFileDialog dialog(this, "Save Chart", "", "readings.png", "PNG images (*.png)|*.png",
                      wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
  // The chart is drawn after the dialog closes, so it shows the readings up to then; cancelling
  // saves nothing.
  if (dialog.ShowModal() == wxID_OK) SaveChart(dialog.GetPath());
}

void ChartFrame::OnSaveReadings(wxCommandEvent&) {
  wxFileDialog dialog(this, "Save Readings", "", "readings.csv", "CSV files (*.csv)|*.csv",
                      wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
  if (dialog.ShowModal() == wxID_OK) SaveReadings(dialog.GetPath());
}

}  // namespace kolvane
