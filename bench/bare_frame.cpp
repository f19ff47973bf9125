// The yardsticks of the side-by-side comparison: a bare wx frame with one
// menu, one button, one text control, a two-field status bar and a 500 ms
// timer, and nothing else; and, with --file-work DATA_FOLDER, the same frame
// doing the file work the programs are asked for, in the plainest POSIX
// form, on the window's timer: both settings files read (619 bytes at most) on
// every tick, one line appended to each log every second.
#include <fcntl.h>
#include <unistd.h>
#include <wx/app.h>
#include <wx/button.h>
#include <wx/frame.h>
#include <wx/menu.h>
#include <wx/sizer.h>
#include <wx/textctrl.h>
#include <wx/timer.h>

#include <cstring>
#include <string>

namespace {

void ReadSettings(const std::string& path) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return;
  char buffer[619];
  if (read(fd, buffer, sizeof buffer) < 0) buffer[0] = 0;
  close(fd);
}

void AppendLine(const std::string& path) {
  const int fd = open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) return;
  static const char kLine[] = "1.500\t1500\t3\r\n";
  if (write(fd, kLine, std::strlen(kLine)) < 0) return;
  close(fd);
}

class BareFrame : public wxFrame {
 public:
  explicit BareFrame(std::string data_folder)
      : wxFrame(nullptr, wxID_ANY, "bare frame"), timer_(this), data_(std::move(data_folder)) {
    auto* menu = new wxMenu;
    menu->Append(wxID_EXIT, "E&xit\tAlt-X");
    auto* bar = new wxMenuBar;
    bar->Append(menu, "&File");
    SetMenuBar(bar);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(new wxButton(this, wxID_ANY, "Button"), 0, wxALL, 5);
    sizer->Add(new wxTextCtrl(this, wxID_ANY, "0.000"), 0, wxALL, 5);
    SetSizerAndFit(sizer);
    CreateStatusBar(2);
    Bind(wxEVT_MENU, [this](wxCommandEvent&) { Close(); }, wxID_EXIT);
    Bind(wxEVT_TIMER, [this](wxTimerEvent&) { DoFileWork(); });
    timer_.Start(500);
  }

 private:
  void DoFileWork() {
    if (data_.empty()) return;
    ReadSettings(data_ + "/Settings_1.txt");
    ReadSettings(data_ + "/Settings_2.txt");
    if ((++ticks_ & 1) == 0) {
      AppendLine(data_ + "/Output/Output_1.txt");
      AppendLine(data_ + "/Output/Output_2.txt");
    }
  }

  wxTimer timer_;
  std::string data_;
  unsigned ticks_ = 0;
};

class BareApp : public wxApp {
 public:
  bool OnInit() override {
    std::string data;
    if (argc == 3 && argv[1] == "--file-work") data = argv[2].utf8_string();
    (new BareFrame(data))->Show();
    return true;
  }
};

}  // namespace

wxIMPLEMENT_APP(BareApp);
