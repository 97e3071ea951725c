/*
 * Answers whether the network can be reached, by pinging the host from the settings in one of two
 * ways. The asynchronous check starts a ping, looks at it from a sequence as game time passes,
 * then judges time-out, answer and latency together and calls back. The blocking check holds its
 * caller until the ping ends, accepts an answer of whatever latency, and shows a panel when there
 * is none. Both leave a "connectivity" trace event with the outcome.
 */
#include "services/connectivity.h"

#include <cmath>

#include "engine/engine.h"
#include "engine/object.h"
#include "engine/scene.h"
#include "shell/debug_log.h"
#include "shell/settings.h"

namespace services {

namespace {

// Used both to leave the waiting loop and to judge its result, so the two agree: a check that
// ended by time-out cannot count as available.
constexpr float kRounding = 1e-4f;

// The TCP fallback cannot set these; the trace says so whenever it is used.
constexpr const char* kTcpNote = "a TCP connect carries no time-to-live, do-not-fragment flag or payload";

void TracePing(engine::Engine& engine, const char* check, const PingTarget& target, const PingResult& r,
               bool available) {
  // The time is rounded to a tenth of a millisecond: 23.456 is traced as 23.5.
  engine::TraceFields fields = {{"check", std::string(check)},
                                {"host", target.host},
                                {"method", r.method},
                                {"answered", r.answered},
                                {"ms", std::round(r.ms * 10) / 10},
                                {"available", available}};
  if (r.method == "tcp") {
    fields.emplace_back("port", int64_t{target.port});
    fields.emplace_back("note", std::string(kTcpNote));
  }
  if (!r.error.empty()) fields.emplace_back("error", r.error);
  engine.trace().Emit("connectivity", std::move(fields));
}

}  // namespace

PingService& PingServiceOf(engine::Engine& engine) {
  return engine.Service<PingService>();
}

PingTarget PingTargetOf(engine::Engine& engine) {
  return TargetOf(shell::Settings(engine).ping_host);
}

// ---------------------------------------------------------------- the asynchronous check

InternetConnectivity* InternetConnectivity::instance = nullptr;

InternetConnectivity::InternetConnectivity() {
  if (!instance) instance = this;
}

// Only the registered object clears the pointer, so destroying a second one leaves the first in
// place. A survivor does not take over; the next one constructed does.
InternetConnectivity::~InternetConnectivity() {
  if (instance == this) instance = nullptr;
}

void InternetConnectivity::DeclareFields(engine::Fields& f) {
  f.Bind("timeOut", &timeOut);
  f.Bind("ping", &ping);
}

void InternetConnectivity::CheckInternetConnection(Action action) {
  if (busy) return;
  // Set before the sequence starts, so a further request is refused from here until Check clears
  // it.
  busy = true;
  const PingTarget target = PingTargetOf(engine());
  StartSequence(Check(std::move(action), PingServiceOf(engine()).start(target), target));
}

// The parameters are taken by value because the coroutine outlives the call that started it;
// references would dangle after the first wait.
engine::Sequence InternetConnectivity::Check(Action action, std::shared_ptr<PingRequest> request,
                                             PingTarget target) {
  for (;;) {
    // The wait comes first, so even an instant answer is seen after 0.05 s at the earliest. At 60
    // frames a second each pass adds about 0.0167, so a time-out of 1 takes 60 additions and some
    // 3 s of game time.
    co_await engine::Wait(0.05f);
    if (request->done()) break;
    // Reached, give or take the rounding of sixty additions of a frame's time.
    if (tempTime >= timeOut - kRounding) break;
    // One frame's time per wait: the time-out runs slower than the clock, as the game has always had it.
    tempTime += static_cast<float>(scene().delta_time());
  }
  // Both fields are reset before the action is called, so the action may start the next check
  // itself.
  busy = false;
  const float waited = tempTime;
  tempTime = 0;
  PingResult result;
  // Asked again because the ping can finish just after the loop gave up. Its result is then
  // reported, but `waited` still makes the check count as unavailable.
  if (request->done()) result = request->result();
  if (result.method.empty()) result.method = "none";
  if (!request->done()) result.error = "no answer within the check's time-out";
  shell::DebugLog(engine(), "Ping time: " + std::to_string(static_cast<int>(std::lround(result.ms))) + " ms");
  // A ping that came back without an answer (refused, unreachable) is no connection, however fast.
  const bool available = waited < timeOut - kRounding && result.answered && result.ms < ping - 20;
  TracePing(engine(), "async", target, result, available);
  if (action) action(available, result);
}

// ---------------------------------------------------------------- the blocking check

InternetConnectionChecker* InternetConnectionChecker::instance = nullptr;

InternetConnectionChecker::InternetConnectionChecker() {
  if (!instance) instance = this;
  RegisterOp("OpenWifiSettings", [this] { OpenWifiSettings(); });
  // The operation discards the returned bool; what a button gets from it is the panel appearing
  // when there is no answer.
  RegisterOp("IsInternetAvailable", [this] { IsInternetAvailable(); });
}

InternetConnectionChecker::~InternetConnectionChecker() {
  if (instance == this) instance = nullptr;
}

void InternetConnectionChecker::DeclareFields(engine::Fields& f) {
  f.Bind("noInternetPanel", &noInternetPanel);
}

// Blocks the calling thread while the ping is out. `noInternetPanel` must be bound before this
// runs, since a failed check uses it directly.
bool InternetConnectionChecker::IsInternetAvailable() {
  PingService& pings = PingServiceOf(engine());
  const PingTarget target = PingTargetOf(engine());
  // With no network there is no ping to wait for, so the check fails at once and traces the method
  // as "none".
  if (!pings.reachable(target)) {
    engine().trace().Emit("connectivity", {{"check", std::string("blocking")},
                                           {"host", target.host},
                                           {"method", std::string("none")},
                                           {"answered", false},
                                           {"available", false},
                                           {"error", std::string("no network")}});
    noInternetPanel->SetActive(true);
    return false;
  }
  const PingResult result = pings.start(target)->Wait();
  shell::DebugLog(engine(), result.answered ? "Ping successful" : "Ping failed");
  TracePing(engine(), "blocking", target, result, result.answered);
  if (!result.answered) noInternetPanel->SetActive(true);
  return result.answered;
}

// Hides the panel without checking again; it comes back when a later IsInternetAvailable call
// fails.
void InternetConnectionChecker::OpenWifiSettings() {
  noInternetPanel->SetActive(false);
  engine().platform().OpenNetworkSettings();
}

void RegisterConnectivity(engine::Registry& registry) {
  registry.AddBehaviour<InternetConnectivity>(InternetConnectivity::kTypeName);
  registry.AddBehaviour<InternetConnectionChecker>(InternetConnectionChecker::kTypeName);
}

}  // namespace services
