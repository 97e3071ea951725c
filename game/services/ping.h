#pragma once
// The ping behind the connectivity check: an ICMP echo through an unprivileged datagram socket where the
// system allows it (time-out 1000 ms, time-to-live 128, do not fragment, 32-byte payload), else the time
// of a TCP connect to the host's port (a refused connection is an answer too: the host is there). It
// runs on a thread of its own and never blocks the frame that starts it.

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

namespace services {

struct PingResult {
  bool answered = false;  ///< the host answered within the time-out
  double ms = -1;         ///< the answer's time (-1: none)
  std::string method;     ///< "icmp" or "tcp"
  std::string error;      ///< why there was no answer ("" when answered)
};

/// One ping on its way: done once it has an answer, a failure or its time-out.
class PingRequest {
 public:
  bool done() const { return done_.load(std::memory_order_acquire); }
  /// Blocks until done.
  PingResult Wait();
  /// Only once done.
  const PingResult& result() const { return result_; }
  void Finish(PingResult r);

 private:
  std::atomic<bool> done_{false};
  std::mutex mutex_;
  std::condition_variable cv_;
  PingResult result_;
};

/// What the check pings: a host name or address and the TCP port of the fallback.
struct PingTarget {
  std::string host = "127.0.0.1";
  int port = 443;
  int timeout_ms = 1000;
};

/// `ping_host` of the settings ("" is this machine): a name or address, "[v6]" or either with ":port".
PingTarget TargetOf(const std::string& ping_host);

/// True for an address of this machine (127.0.0.0/8, ::1, "localhost").
bool IsLoopback(const std::string& host);

/// Starts a ping on a thread of its own.
std::shared_ptr<PingRequest> StartPing(const PingTarget& target);
/// One ping, waited for (the blocking check, and the thread of StartPing).
PingResult PingNow(const PingTarget& target);
/// Whether this machine has a network to reach `target` by: always for loopback, else any interface
/// other than loopback that is up with an address.
bool NetworkReachable(const PingTarget& target);

}  // namespace services
