#pragma once
// The chart window of both programs (View > Chart): the chart of the
// readings taken since the program started, a span to show (1 min, 10 min,
// 1 h, all), the latest values beside it, and saving the chart as PNG and
// the readings as CSV. It draws only when a reading arrives or the window
// changes. A save takes on the window's thread only what is quick: a copy
// of the readings, or the chart drawn into a bitmap (the toolkit draws only
// there); the CSV's text and the PNG's bytes are made, and the file written,
// by the caller's save function, off the window's thread.
#include <wx/choice.h>
#include <wx/frame.h>
#include <wx/stattext.h>

#include <functional>
#include <string>

#include "chart_plot.h"
#include "reading_history.h"
#include "readings_csv.h"

namespace kolvane {

class ChartFrame : public wxFrame {
 public:
  // Makes a file's bytes from what it holds; may be called on any thread.
  using MakeBytes = std::function<std::string()>;
  // Writes what `make` makes to `path`, later and off the window's thread.
  using SaveBytes = std::function<void(const wxString& path, MakeBytes make)>;

  // The CSV's times are local as `offset` gives (tests give their own).
  ChartFrame(wxWindow* parent, const wxString& title, const ReadingHistory& history, SaveBytes save,
             UtcOffset offset = SystemUtcOffset);

  // A reading came: the chart, the latest values and what a screen reader
  // is told are brought up to date, as soon as the window's thread has
  // taken what else came with it.
  void ReadingsChanged();

  ChartPlot* plot() { return plot_; }
  wxChoice* span_choice() { return span_; }
  wxStaticText* latest() { return latest_; }
  // "HV 1: 1.234 mA, 1500 V" (or "no reading"), a line each.
  wxString LatestText() const;
  // What the chart shows, for a screen reader: the span and the latest values.
  wxString Description() const;

  // The chart as a PNG of the window's size, and the readings as CSV, to `path`.
  void SaveChart(const wxString& path);
  void SaveReadings(const wxString& path);

 private:
  void OnSpan(wxCommandEvent& event);
  void OnSaveChart(wxCommandEvent& event);
  void OnSaveReadings(wxCommandEvent& event);
  void Describe();
  void ShowReadings();

  const ReadingHistory& history_;
  SaveBytes save_;
  UtcOffset offset_;
  ChartPlot* plot_;
  wxChoice* span_;
  wxStaticText* latest_;
  bool update_due_ = false;
  wxString described_;  // what a screen reader was last told
};

}  // namespace kolvane
