#include "RecordingTestSupport.h"

#include <algorithm>
#include <cstdlib>

#include "logging/DataFolder.h"

namespace rectest {

namespace {

// The data folder of the whole test run, fixed before anything asks for it.
const std::filesystem::path kDocuments = [] {
  const auto folder = std::filesystem::temp_directory_path() / ("orvell-recording-" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  ::setenv("XDG_DOCUMENTS_DIR", folder.c_str(), 1);
  return folder;
}();

}  // namespace

std::filesystem::path DataFolder() { return GetDataFolder(); }

platform::HRESULT FakeRecorder::Invoke(platform::DISPID id, platform::DispatchKind kind,
                                       std::vector<platform::Variant>& args, platform::Variant& result) {
  std::lock_guard lock(m_mutex);
  m_calls.push_back({id, kind, args});
  if (kind == platform::DispatchKind::PropertyPut) {
    m_values[id] = args.at(0);
  } else if (kind == platform::DispatchKind::PropertyGet) {
    const auto it = m_values.find(id);
    result = it == m_values.end() ? platform::Variant{std::int32_t{0}} : it->second;
  } else {
    result = true;
  }
  return platform::S_OK;
}

void FakeRecorder::Preset(platform::DISPID id, platform::Variant value) {
  std::lock_guard lock(m_mutex);
  m_values[id] = std::move(value);
}

std::vector<FakeRecorder::Call> FakeRecorder::Calls() const {
  std::lock_guard lock(m_mutex);
  return m_calls;
}

std::vector<platform::Variant> FakeRecorder::Puts(platform::DISPID id) const {
  std::vector<platform::Variant> puts;
  for (const auto& call : Calls())
    if (call.id == id && call.kind == platform::DispatchKind::PropertyPut) puts.push_back(call.args.at(0));
  return puts;
}

platform::INT_PTR TestPanel::ShowQuestionPage(int pageId) {
  pagesShown.push_back(pageId);
  if (answers.empty()) return platform::IDOK;
  const platform::INT_PTR answer = answers.front();
  answers.pop_front();
  return answer;
}

void TestPanel::SendPhoneNotification(const std::string& script) { phoneScripts.push_back(script); }

ParentWindow::ParentWindow() {
  for (platform::UINT message : {113u, 117u})
    MapMessage(message, [this, message](platform::WPARAM, platform::LPARAM lParam) {
      received.emplace_back(message, lParam);
      return platform::LRESULT{0};
    });
}

int ParentWindow::Count(platform::UINT message) const {
  return static_cast<int>(std::count_if(received.begin(), received.end(), [&](const auto& m) { return m.first == message; }));
}

PanelTest::PanelTest() {
  platform::Desktop::Instance().Reset();
  app.m_config.MinMovieTime = 0;
  recorder.AttachDispatch(fake);
  parent.Create("Orvell", platform::Rect{0, 0, 800, 60}, nullptr, 0);
}

PanelTest::~PanelTest() {
  if (panel.IsCreated()) panel.DestroyWindow();
  if (parent.IsCreated()) parent.DestroyWindow();
  platform::Desktop::Instance().RunUntilIdle();
  platform::Desktop::Instance().Reset();
}

void PanelTest::CreatePanel() {
  panel.m_pDorodizu = &recorder;
  panel.m_pPlayer = &player;
  panel.m_pJobNumber = &jobNumber;
  panel.m_left = 120;
  panel.m_minMovieTime = app.m_config.MinMovieTime;
  panel.m_timeCheck = panel.m_timeCheckInitial = app.m_config.MovieTimeCheck;
  ASSERT_TRUE(panel.Create("", platform::Rect{}, &parent, 0, true));
}

void PanelTest::Tick(int seconds) {
  for (int i = 0; i < seconds; ++i) {
    clock.Advance(std::chrono::seconds(1));
    platform::Desktop::Instance().RunUntilIdle();
  }
}

void PanelTest::AnswerNextMessageBox() {
  platform::Desktop::Instance().PostTask([] {
    auto& desktop = platform::Desktop::Instance();
    const auto snapshot = desktop.Snapshot();
    if (const auto* box = snapshot.MessageBoxOnScreen()) desktop.AnswerMessageBox(box->handle, platform::IDOK);
  });
}

std::string PanelTest::MoviePath() const { return GetDataFolder() + "/" + jobNumber + ".fbr"; }

std::vector<bool> PanelTest::ButtonStates() {
  std::vector<bool> states;
  for (int id : {109, 110, 111, 112}) states.push_back(panel.Button(id).IsWindowEnabled());
  return states;
}

}  // namespace rectest
