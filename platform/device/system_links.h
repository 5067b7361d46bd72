// SystemLinks: what the phone's system does with the app's outside links, as a headless
// device has it: opening an address in the browser, the store or the mail client, the
// native share sheet (title, subject, text, a result the user gives) and the clipboard.
// Nothing leaves the machine; every request is recorded in order for tests and the
// program to read back.
//
//   SystemLinks::Shared().OpenURL("https://example.com/terms/");
//   SystemLinks::Shared().Opened().back();  // "https://example.com/terms/"
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace ht {

class SystemLinks {
 public:
  struct Share {
    std::string title, subject, text;
  };

  static SystemLinks& Shared();
  void Reset() { *this = SystemLinks{}; }

  void OpenURL(const std::string& address) { opened.push_back(address); }
  // The share sheet; `result` hears whether the user shared (shareAccepted decides).
  void ShareText(Share share, const std::function<void(bool shared)>& result = {});
  void SetClipboard(const std::string& text) { clipboard = text; }
  const std::string& Clipboard() const { return clipboard; }

  const std::vector<std::string>& Opened() const { return opened; }
  const std::vector<Share>& Shares() const { return shares; }
  bool shareAccepted = true;

 private:
  std::vector<std::string> opened;
  std::vector<Share> shares;
  std::string clipboard;
};

}  // namespace ht
