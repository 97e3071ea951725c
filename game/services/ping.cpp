/*
 * Measures how long a host takes to answer. PingNow resolves the name and tries an ICMP echo, then
 * times a TCP connect if the system offers no ICMP datagram socket; it blocks until there is a
 * result. StartPing runs it on a detached thread and hands back a shared PingRequest, which Finish
 * fills and Wait reads under one mutex. TargetOf turns a configured text into a target, and
 * NetworkReachable judges from the machine's interfaces alone, without sending anything.
 */
#include "services/ping.h"

#include <arpa/inet.h>
#include <errno.h>
#include <fcntl.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/ip_icmp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <thread>

namespace services {

namespace {

using Clock = std::chrono::steady_clock;

double MsSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Owns a descriptor and closes it on every way out of the ping functions. A negative value, from a
// failed socket call, is left alone.
struct Fd {
  int fd = -1;
  explicit Fd(int f) : fd(f) {}
  ~Fd() {
    if (fd >= 0) close(fd);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
};

constexpr int kTtl = 128;
constexpr size_t kPayload = 32;

/// Waits for `events` on `fd` until `deadline`; false on time-out.
bool WaitFor(int fd, short events, Clock::time_point deadline) {
  for (;;) {
    // Worked out anew on each round, so signals that interrupt poll do not push the deadline back.
    // The cast drops fractions: with 0.7 ms left this is 0 and counts as a time-out.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) return false;
    pollfd p{fd, events, 0};
    const int n = poll(&p, 1, static_cast<int>(left));
    // poll also reports errors and hang-ups this way, so true means only that the descriptor has
    // something to tell; the caller's next call finds out what.
    if (n > 0) return true;
    if (n == 0) return false;
    if (errno != EINTR) return false;
  }
}

/// An echo through a datagram ICMP socket. Returns false (leaving `r` alone) when the system does not
/// allow such sockets, so the caller falls back to TCP.
bool IcmpPing(const addrinfo& ai, int timeout_ms, PingResult* r) {
  const bool v6 = ai.ai_family == AF_INET6;
  Fd s(socket(ai.ai_family, SOCK_DGRAM, v6 ? int{IPPROTO_ICMPV6} : int{IPPROTO_ICMP}));
  // The only way to the TCP fallback. From here on the function returns true even when the echo
  // fails, with the reason in `r->error`.
  if (s.fd < 0) return false;
  r->method = "icmp";
  int ttl = kTtl;
  if (v6) {
    int dontfrag = 1;
    setsockopt(s.fd, IPPROTO_IPV6, IPV6_UNICAST_HOPS, &ttl, sizeof ttl);
    setsockopt(s.fd, IPPROTO_IPV6, IPV6_DONTFRAG, &dontfrag, sizeof dontfrag);
  } else {
    int pmtu = IP_PMTUDISC_DO;  // the do-not-fragment flag
    setsockopt(s.fd, IPPROTO_IP, IP_TTL, &ttl, sizeof ttl);
    setsockopt(s.fd, IPPROTO_IP, IP_MTU_DISCOVER, &pmtu, sizeof pmtu);
  }
  unsigned char packet[8 + kPayload] = {};
  packet[0] = v6 ? 128 : ICMP_ECHO;  // echo request; the system fills in the identifier and checksum
  packet[7] = 1;                     // sequence 1
  // Runs from 'a' to 'w' and starts again: byte 22 is 'w', byte 23 is 'a', and the last, byte 31,
  // is 'i'.
  for (size_t i = 0; i < kPayload; ++i) packet[8 + i] = static_cast<unsigned char>('a' + i % 23);
  const auto start = Clock::now();
  const auto deadline = start + std::chrono::milliseconds(timeout_ms);
  if (sendto(s.fd, packet, sizeof packet, 0, ai.ai_addr, ai.ai_addrlen) < 0) {
    r->error = std::string("echo not sent: ") + std::strerror(errno);
    return true;
  }
  while (WaitFor(s.fd, POLLIN, deadline)) {
    unsigned char reply[1500];
    const ssize_t n = recv(s.fd, reply, sizeof reply, 0);
    // A failed read (-1), a short one or another message type goes back to waiting under the same
    // deadline, so stray packets cannot stretch the time-out.
    if (n < 8) continue;
    if (reply[0] != (v6 ? 129 : ICMP_ECHOREPLY)) continue;
    r->answered = true;
    r->ms = MsSince(start);
    return true;
  }
  r->error = "no echo within " + std::to_string(timeout_ms) + " ms";
  return true;
}

/// The time a TCP connect takes to be answered (accepted or refused).
void TcpPing(const addrinfo& ai, int port, int timeout_ms, PingResult* r) {
  r->method = "tcp";
  // The lookup was made without a service, so the port still has to be set, and the const address
  // is copied for that. IPv4 and IPv6 keep it in different structures.
  sockaddr_storage addr{};
  std::memcpy(&addr, ai.ai_addr, ai.ai_addrlen);
  if (ai.ai_family == AF_INET6)
    reinterpret_cast<sockaddr_in6*>(&addr)->sin6_port = htons(static_cast<uint16_t>(port));
  else
    reinterpret_cast<sockaddr_in*>(&addr)->sin_port = htons(static_cast<uint16_t>(port));
  // Non-blocking, so connect returns at once and the time-out is ours rather than the system's
  // much longer one.
  Fd s(socket(ai.ai_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, IPPROTO_TCP));
  if (s.fd < 0) {
    r->error = std::string("no socket: ") + std::strerror(errno);
    return;
  }
  const auto start = Clock::now();
  int rc = connect(s.fd, reinterpret_cast<sockaddr*>(&addr), ai.ai_addrlen);
  int err = rc == 0 ? 0 : errno;
  if (err == EINPROGRESS) {
    if (!WaitFor(s.fd, POLLOUT, start + std::chrono::milliseconds(timeout_ms))) {
      r->error = "no answer within " + std::to_string(timeout_ms) + " ms";
      return;
    }
    // A socket turns writable when the connect ends, whether it succeeded or not; SO_ERROR tells
    // which, with 0 for success.
    socklen_t len = sizeof err;
    getsockopt(s.fd, SOL_SOCKET, SO_ERROR, &err, &len);
  }
  // A refusal took the same round trip as an acceptance, so it measures the host just as well, and
  // nothing needs to listen on the port.
  if (err == 0 || err == ECONNREFUSED) {
    r->answered = true;
    r->ms = MsSince(start);
    return;
  }
  r->error = std::strerror(err);
}

}  // namespace

// Returns a copy, so several callers may wait for the same result.
PingResult PingRequest::Wait() {
  std::unique_lock lock(mutex_);
  cv_.wait(lock, [&] { return done(); });
  return result_;
}

// The result is stored before `done_`, and both under the mutex, so a waiter neither sees an
// unfinished result nor misses the wake-up.
void PingRequest::Finish(PingResult r) {
  {
    std::lock_guard lock(mutex_);
    result_ = std::move(r);
    done_.store(true, std::memory_order_release);
  }
  cv_.notify_all();
}

// Splits "host", "host:port", "[v6]" and "[v6]:port". An empty text gives the default target, and
// a missing port keeps the default one.
PingTarget TargetOf(const std::string& ping_host) {
  PingTarget t;
  if (ping_host.empty()) return t;
  std::string host = ping_host, port;
  if (host[0] == '[') {
    const size_t close = host.find(']');
    // In "[::1]:8443" the bracket closes at 4, so the port starts at 6 and the host is the 3
    // characters from 1.
    port = close + 1 < host.size() ? host.substr(close + 2) : "";
    host = host.substr(1, close - 1);
  } else if (const size_t colon = host.find(':'); colon != std::string::npos) {
    port = host.substr(colon + 1);
    host = host.substr(0, colon);
  }
  t.host = host;
  if (!port.empty()) t.port = std::stoi(port);
  return t;
}

bool IsLoopback(const std::string& host) {
  if (host == "localhost" || host == "::1") return true;
  in_addr a{};
  return inet_pton(AF_INET, host.c_str(), &a) == 1 && (ntohl(a.s_addr) >> 24) == 127;
}

PingResult PingNow(const PingTarget& target) {
  PingResult r;
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  // One socket type in the hints keeps the list from repeating each address for every type. Only
  // the first address found is tried.
  hints.ai_socktype = SOCK_DGRAM;
  addrinfo* found = nullptr;
  if (const int rc = getaddrinfo(target.host.c_str(), nullptr, &hints, &found); rc != 0 || !found) {
    r.method = "none";
    r.error = "unknown host " + target.host + ": " + gai_strerror(rc);
    return r;
  }
  if (!IcmpPing(*found, target.timeout_ms, &r)) TcpPing(*found, target.port, target.timeout_ms, &r);
  freeaddrinfo(found);
  return r;
}

std::shared_ptr<PingRequest> StartPing(const PingTarget& target) {
  auto request = std::make_shared<PingRequest>();
  // The thread holds its own share of the request: a check that is gone before the answer loses nothing.
  std::thread([request, target] { request->Finish(PingNow(target)); }).detach();
  return request;
}

bool NetworkReachable(const PingTarget& target) {
  // Needed first, because the loop below passes over loopback interfaces and would call a local
  // target unreachable on a machine without a network.
  if (IsLoopback(target.host)) return true;
  ifaddrs* list = nullptr;
  if (getifaddrs(&list) != 0) return true;  // cannot tell: let the ping decide
  // One interface that is up, running, not loopback and has an IPv4 or IPv6 address is enough.
  // `ifa_addr` can be null, so it is tested before its family is read.
  bool up = false;
  for (ifaddrs* i = list; i && !up; i = i->ifa_next)
    up = i->ifa_addr && (i->ifa_flags & IFF_UP) && (i->ifa_flags & IFF_RUNNING) &&
         !(i->ifa_flags & IFF_LOOPBACK) &&
         (i->ifa_addr->sa_family == AF_INET || i->ifa_addr->sa_family == AF_INET6);
  freeifaddrs(list);
  return up;
}

}  // namespace services
