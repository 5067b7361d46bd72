/*
 * Appends each share to `shares` before answering, so the callback, run before ShareText returns,
 * finds it there.
 */
#include "platform/device/system_links.h"

namespace ht {

SystemLinks& SystemLinks::Shared() {
  static SystemLinks links;
  return links;
}

void SystemLinks::ShareText(Share share, const std::function<void(bool)>& result) {
  shares.push_back(std::move(share));
  if (result) result(shareAccepted);
}

}  // namespace ht
