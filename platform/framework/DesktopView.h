#pragma once
// A view of the headless desktop: how its windows reach a person. The desktop stays the model and
// the one truth; a view draws it and turns a person's input into the same actions the tester's
// commands take. The text view tells what changes on standard error; the screen view shows real
// windows. The entry point makes one view and attaches it for the run.
//
// Threading: Attach, Detach and SaveScreenshot run on the UI thread.

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

namespace platform {

class Desktop;

class DesktopView {
public:
  virtual ~DesktopView() = default;

  // Before the program starts / after it ended.
  virtual void Attach(Desktop& /*desktop*/) {}
  virtual void Detach(Desktop& /*desktop*/) {}
  // Saves what the view shows as a PNG file; nothing when saved, else why not.
  virtual std::optional<std::string> SaveScreenshot(const std::filesystem::path& file) = 0;
};

// Makes a view, or nothing with WHY set (no display, ...). The composition root offers the views
// it links by name ("screen"); the text view is always there.
using ViewFactory = std::function<std::unique_ptr<DesktopView>(std::string& why)>;
using ViewFactories = std::map<std::string, ViewFactory>;

}  // namespace platform
