#pragma once
// Test code only: a Session for running the library conversions in-process (a scripted
// keyboard, a recording display, a console on the whole screen, a working directory in a fresh
// temporary directory), with a display hook that changes the directory at a chosen moment of the
// dialogue, and the byte fixtures the conversion tests share.

#include <cstddef>
#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "catalogue/session.h"
#include "console/console.h"
#include "platform/error.h"
#include "platform/working_directory.h"
#include "support/fake_terminal.h"
#include "support/temp_directory.h"

namespace meldix::convert::testing {

// Runs an action once, when the console ends a row that begins with `prefix`.
class HookDisplay : public meldix::testing::RecordingDisplay {
 public:
  void OnRowEnded(std::string prefix, std::function<void()> action) {
    prefix_ = std::move(prefix);
    action_ = std::move(action);
  }
  void RowEnded(std::string_view row_bytes) override {
    RecordingDisplay::RowEnded(row_bytes);
    if (action_ && row_bytes.starts_with(prefix_)) std::exchange(action_, nullptr)();
  }

 private:
  std::string prefix_;
  std::function<void()> action_;
};

struct ConversionSession {
  explicit ConversionSession(std::string_view typed = "", std::string root = "")
      : keyboard(typed),
        console(display, keyboard, {false}),
        directory(root.empty() ? temp.str() : std::move(root)),
        session(console, directory) {
    console.SetView(1, 25);
    console.ClearView();
  }

  std::string Row(int row) const { return meldix::testing::TrimmedRow(console.screen(), row); }

  meldix::testing::TempDirectory temp;
  meldix::testing::ScriptedKeyboard keyboard;
  HookDisplay display;
  console::Console console;
  platform::WorkingDirectory directory;
  catalogue::Session session;
};

// The error number a call ends with, or nullopt when it returns.
template <typename Call>
std::optional<platform::ErrorNumber> FailureOf(Call call) {
  try {
    call();
  } catch (const platform::Failure& failure) {
    return failure.number();
  }
  return std::nullopt;
}

// `count` bytes that differ from record to record and within a record, so that a record moved,
// cut or shifted by a byte shows.
inline std::string Pattern(std::size_t count, unsigned seed) {
  std::string bytes(count, '\0');
  for (std::size_t i = 0; i < count; ++i) bytes[i] = static_cast<char>((seed * 31 + i * 7) % 251);
  return bytes;
}

// A 16-byte name record: `text` and zero bytes behind it.
inline std::string ZeroFilledName(std::string_view text) {
  std::string name(text);
  name.resize(16, '\0');
  return name;
}

inline std::string Bytes(std::initializer_list<unsigned char> bytes) {
  return std::string(bytes.begin(), bytes.end());
}

}  // namespace meldix::convert::testing
