/*
 * Checks that a CFBLogEvents sink connected to a CFBLog component turns each reported info, error
 * or warning into one log line named after its handler. It also checks that the recorder reports
 * through this path only when both the component's and the recorder's reporting are on. Reports
 * made before EnableLog or after Disconnect produce no lines.
 */
#include <gtest/gtest.h>

#include "RecordingTestSupport.h"
#include "platform/components/simulated/SimulatedLog.h"
#include "recording/CFBLog.h"
#include "recording/CFBLogEvents.h"

namespace {

using rectest::LogCapture;

TEST(FBLogEvents, EachEventKindBecomesOneInfoLine) {
  LogCapture log;
  CFBLog component;
  ASSERT_TRUE(component.Create());
  CFBLogEvents sink;
  EXPECT_FALSE(sink.IsConnected());
  ASSERT_TRUE(sink.Connect(component));
  EXPECT_TRUE(sink.IsConnected());

  // Reported before EnableLog, so it produces no line: only three handler lines follow.
  platform::SimulatedLog::Report(platform::SimulatedLog::Kind::Info, "before reporting is on");
  component.EnableLog(1);
  platform::SimulatedLog::Report(platform::SimulatedLog::Kind::Info, "recording started");
  platform::SimulatedLog::Report(platform::SimulatedLog::Kind::Error, "disk full");
  platform::SimulatedLog::Report(platform::SimulatedLog::Kind::Warning, "");
  EXPECT_EQ(log.StartingWith("CFBLogEvents::"),
            (std::vector<std::string>{"CFBLogEvents::OnAddInfoEvent: recording started",
                                      "CFBLogEvents::OnAddErrorEvent: disk full",
                                      "CFBLogEvents::OnAddWarningEvent: "}));

  platform::Variant result;
  // Member 4 is not an event the sink handles, so the call is refused.
  EXPECT_EQ(sink.InvokeEvent(4, {std::string("x")}, result), platform::DISP_E_MEMBERNOTFOUND);
  sink.Disconnect();
  // After Disconnect, reports reach no handler and the count stays at 3.
  platform::SimulatedLog::Report(platform::SimulatedLog::Kind::Info, "after disconnect");
  EXPECT_EQ(log.StartingWith("CFBLogEvents::").size(), 3u);
}

TEST(FBLogEvents, RecorderReportsThroughTheLogComponentWhenItsReportingIsOn) {
  LogCapture log;
  CFBLog component;
  ASSERT_TRUE(component.Create());
  component.EnableLog(1);
  CFBLogEvents sink;
  ASSERT_TRUE(sink.Connect(component));
  CFBDorodizu recorder;
  ASSERT_TRUE(recorder.CreateDispatch(CLSID_FBDorodizu));
  recorder.SetOutputFile("/no/such/folder/movie.fbr");
  recorder.SetFrameRate(10);
  EXPECT_FALSE(recorder.Record());
  EXPECT_TRUE(log.StartingWith("CFBLogEvents::").empty());  // reporting off on the recorder

  // The same failing Record with the recorder's reporting on gives exactly one error line naming
  // the file.
  recorder.SetLogEnabled(true);
  recorder.SetFrameRate(10);
  EXPECT_FALSE(recorder.Record());
  const auto lines = log.StartingWith("CFBLogEvents::OnAddErrorEvent: Recorder: cannot create /no/such/folder/movie.fbr");
  EXPECT_EQ(lines.size(), 1u);
}

}  // namespace
