#include "client/online/webrequest_manager.h"

#include "client/foundation/hub_scope.h"
#include "client/foundation/json_helpers.h"

#include <random>

#include <fmt/format.h>

#include "platform/crypto/crypt_manager.h"
#include "client/foundation/structs.h"
#include "client/online/online_alerts.h"
#include "platform/device/http_client.h"
#include "platform/engine/clock.h"
#include "platform/engine/engine.h"
#include "platform/engine/log.h"
#include "platform/engine/scene.h"

namespace ht {

namespace {

HttpClient& Http() {
  return WebrequestManager::httpClient != nullptr ? *WebrequestManager::httpClient : HttpClient::Shared();
}

// Frees the slot if the sequence holding it is stopped before it ends (its object was
// destroyed): otherwise every later request would wait for a slot that never frees.
struct SlotGuard {
  WebrequestManager* owner;
  bool held = true;
  ~SlotGuard() {
    if (held && WebrequestManager::instance == owner && owner != nullptr) owner->runningWebRequest = false;
  }
};

}  // namespace

void WebrequestManager::Awake() {
  if (!ClaimInstance(instance, this)) return;
  runningWebRequest = false;
  // Transfers progress at the start of each frame, before anything looks at them.
  pollHook = Engine::Current().AddPhaseHook(FramePhase::Input, [] { Http().Poll(); });
  ownsPollHook = true;
}

void WebrequestManager::OnDestroy() {
  if (ownsPollHook && Engine::Exists()) Engine::Current().RemovePhaseHook(pollHook);
  ownsPollHook = false;
  ReleaseInstance(instance, this);
}

std::string WebrequestManager::EncodeRequest(const std::string& method, const std::string& data,
                                             const std::string& requestId) {
  return CryptManager::EncryptString(JsonText(WebData{method, data, requestId, deviceSecret}));
}

std::string WebrequestManager::NewRequestId() {
  static std::mt19937_64 generator{std::random_device{}()};
  return fmt::format("{:016x}", generator());
}

WebrequestManager::Response WebrequestManager::DecodeReply(const std::string& body) {
  return JsonRead<Response>(CryptManager::DecryptString(body));
}

Sequence WebrequestManager::SendRequest(std::string requestURL, std::string method, std::string data,
                                        bool reconnectWithError, bool restartAfterTrys,
                                        ResponseDelegate responseAction, std::function<void()> onGivenUp,
                                        std::string requestId) {
  if (requestId.empty()) requestId = NewRequestId();
  // 1. Wait for the slot.
  while (runningWebRequest) co_await WaitFrame();
  runningWebRequest = true;
  SlotGuard guard{this};

  // 2. Build and send.
  std::shared_ptr<HttpRequest> request =
      Http().Post(requestURL, EncodeRequest(method, data, requestId), "application/json", REQUEST_TIMEOUT);
  double timer = 0;
  co_await WaitFrame();

  // 3. Wait for the reply within the time limit, on game time.
  for (;;) {
    timer += Time::DeltaTime();
    if (!request->isDone() && timer < REQUEST_TIMEOUT) {
      co_await WaitFrame();
      continue;
    }
    break;
  }

  // 4. The slot is free from here on.
  runningWebRequest = false;
  guard.held = false;
  ++numTrys;

  const bool timedOut = timer >= REQUEST_TIMEOUT;
  const auto result = request->result();
  const bool failed = timedOut || result == HttpRequest::Result::ConnectionError ||
                      result == HttpRequest::Result::ProtocolError || !request->isDone();
  // Headers and body of the reply are not needed past this point.
  const std::string body = request->downloadText();
  request.reset();

  // 5. Send again, or give up.
  if (reconnectWithError && failed) {
    if (numTrys <= Structs::trysWS) {
      EngineLog::Info(fmt::format("backend request '{}' failed ({}); sending again", method,
                                  timedOut ? "no reply in time" : "connection or HTTP error"));
      co_await WaitSeconds(1.0f);
      WebrequestManager* transport = instance != nullptr ? instance : this;
      transport->StartSequence(transport->SendRequest(std::move(requestURL), std::move(method), std::move(data),
                                                      reconnectWithError, restartAfterTrys,
                                                      std::move(responseAction), std::move(onGivenUp),
                                                      std::move(requestId)));
      co_return;
    }
    numTrys = 0;
    EngineLog::Warning(fmt::format("backend request '{}' given up after repeated failures", method));
    if (restartAfterTrys) CreateAlertDisconnect();
    if (onGivenUp) onGivenUp();
    OnGivenUp.Invoke(method, restartAfterTrys);
    co_return;
  }

  // 6. A reply in time: read it and hand it over.
  if (result == HttpRequest::Result::Success && !timedOut) {
    Response response;
    try {
      response = DecodeReply(body);
    } catch (const std::exception&) {
      // The content stays out of the log; the method says which exchange broke.
      EngineLog::Warning(fmt::format("backend reply to '{}' could not be read (not deciphered or not JSON)",
                                     method));
      if (onGivenUp) onGivenUp();
      OnGivenUp.Invoke(method, false);
      co_return;
    }
    if (responseAction) responseAction(true, response);
    numTrys = 0;
    co_return;
  }
  // 7. Anything else ends quietly, without a reply.
  if (onGivenUp) onGivenUp();
  OnGivenUp.Invoke(method, false);
}

void WebrequestManager::CreateAlertDisconnect() {
  OnlineAlert alert;
  alert.title = "NoInternetConnectionTitle";
  alert.text = "NoInternetConnection";
  alert.type = OnlineAlert::Type::Error;
  alert.buttons.push_back({"ButtonAccept", OnlineAlert::ButtonColour::Ok, [] { SceneManager::LoadScene(0); }});
  alert.buttons.push_back({"ButtonSettingsHelp", OnlineAlert::ButtonColour::Neutral, [] {
                             if (OnlineAlerts::mailSupportUrl) OnlineAlerts::OpenUrl(OnlineAlerts::mailSupportUrl(""));
                           }});
  OnlineAlerts::Show(std::move(alert));
}

HT_JSON_RECORD(WebrequestManager::WebData, method, data, requestId, deviceSecret)
HT_JSON_RECORD(WebrequestManager::Response, code, data)

}  // namespace ht
