#include <gtest/gtest.h>
#include <wx/dialog.h>
#include <wx/modalhook.h>
#include <wx/statusbr.h>
#include <wx/testing.h>

#include <chrono>

#include "frame_fixture.h"
#include "network_dialog.h"
#include "station_publisher.h"
#include "usb_kolvane_supply_frame.h"

namespace kolvane {
namespace {

// Every modal dialog the frame opens, counted and closed at once.
class CountModals : public wxModalDialogHook {
 public:
  CountModals() { Register(); }
  ~CountModals() override { Unregister(); }
  int shown = 0;

 protected:
  int Enter(wxDialog*) override {
    ++shown;
    return wxID_CANCEL;
  }
  void Exit(wxDialog*) override {}
};

// The control panel started on a Network.txt that publishes, without TLS, to
// a port of this machine that nothing listens on (1: tcpmux, never served).
class NetworkFrame : public testing::FrameFixture<USBKolvaneSupplyFrame> {
 protected:
  void SetUp() override {
    testing::TempFolder::Write(folder_ / "Network.txt",
                      "publish = yes\r\nhost = 127.0.0.1\r\nport = 1\r\ntls = no\r\nstation = bench-3\r\n");
    FrameFixture::SetUp();
  }
  wxString Status() const { return frame_->GetStatusBar()->GetStatusText(0); }

  CountModals modals_;
};

// The broker being unreachable is told in the status bar once for the
// outage, however often the client tries again, and never in a dialog.
TEST_F(NetworkFrame, AnUnreachableBrokerIsToldOnceInTheStatusBar) {
  ASSERT_TRUE(testing::RunEventsUntil([&] { return Status() == "Broker unreachable"; }));
  EXPECT_TRUE(frame_->publisher()->Publishing());
  frame_->GetStatusBar()->SetStatusText(wxString(), 0);
  // The client tries again after 1 s, then 2 s more.
  const auto tries_again = std::chrono::milliseconds(3500);
  EXPECT_FALSE(testing::RunEventsUntil([&] { return !Status().empty(); }, tries_again)) << Status();
  EXPECT_EQ(modals_.shown, 0);
  EXPECT_TRUE(log_.Errors().empty());
}

// The Network dialog as a person would leave it: publishing turned off, OK.
class TurnPublishingOff : public wxExpectModalBase<NetworkDialog, TurnPublishingOff> {
 protected:
  int OnInvoked(NetworkDialog* dialog) const override {
    EXPECT_TRUE(dialog->publish()->GetValue());
    EXPECT_EQ(dialog->host()->GetValue(), "127.0.0.1");
    EXPECT_EQ(dialog->station()->GetValue(), "bench-3");
    dialog->publish()->SetValue(false);
    EXPECT_TRUE(dialog->TransferDataFromWindow());
    return wxID_OK;
  }
};

// OK writes Network.txt whole and the publisher stops publishing at once.
TEST_F(NetworkFrame, TheDialogsOkSavesNetworkTxtAndConfiguresThePublisher) {
  ASSERT_TRUE(testing::RunEventsUntil([&] { return frame_->publisher()->Publishing(); }));
  wxTEST_DIALOG(testing::ChooseMenuItem(frame_, USBKolvaneSupplyFrame::kNetworkMenuId), TurnPublishingOff());
  EXPECT_FALSE(frame_->publisher()->Publishing());
  EXPECT_EQ(Status(), "Saved " + frame_->station().paths().NetworkFile().text);
  NetworkSettings expected = DefaultNetworkSettings("bench-3");
  expected.host = "127.0.0.1";
  expected.port = 1;
  expected.tls = false;
  EXPECT_EQ(testing::TempFolder::Read(folder_ / "Network.txt"), FormatNetworkFile(expected));
}

}  // namespace
}  // namespace kolvane
