#pragma once
// The pages' HTTP service "http". A page's fetch is four operations:
//   fetch {method, url, headers, body}  -> rid            (checks; nothing is sent yet)
//   fetch_send {rid, body_limit?}       -> {status, status_text, headers, url, redirected[, body]}
//   fetch_read_body {rid}               -> {chunk: <base64>, done}   (the next bytes of the body)
//   fetch_cancel {rid}                  -> null           (ends the request wherever it stands)
// With body_limit, fetch_send holds the head until the body has come in
// whole and answers it in `body` (base64), the request then being over; a
// body that reaches the limit first, or a transfer that fails after the
// head, is answered without `body` and read as usual. A small answer thus
// costs the page two round trips instead of three or four.
// Only URLs inside the capability's HTTP scope are fetched; redirects are
// checked against the scope too. A request belongs to the window that made it.
#include "framework/plugin.hpp"
#include "framework/net/http_client.hpp"

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace velbrook::framework {

class HttpPlugin : public Plugin {
 public:
  std::string_view name() const override { return "http"; }
  PermissionSets permissions() const override;
  void start(App& app) override;
  bool invoke(App& app, const std::string& operation, Invocation& inv) override;

  // Body bytes held for a page before the transfer pauses.
  static constexpr size_t kBufferLimit = 4 * 1024 * 1024;
  // A request whose page does nothing with it for this long is dropped.
  static constexpr std::chrono::minutes kIdleLimit{5};

 private:
  struct Fetch;
  using Rid = std::uint64_t;

  void fetch(App& app, Invocation& inv);
  void send(Invocation& inv, Rid rid, std::optional<std::uint64_t> body_limit);
  void read_body(Invocation& inv, Rid rid);
  void cancel(Invocation& inv, Rid rid);
  // Finds the caller's request; answers the error itself when there is none.
  std::shared_ptr<Fetch> find(Invocation& inv, Rid rid);
  void drop_idle();

  http::HttpClient* client_ = nullptr;  // the application's, from start()
  std::mutex mutex_;
  std::map<Rid, std::shared_ptr<Fetch>> fetches_;
  Rid next_rid_ = 1;
};

}  // namespace velbrook::framework
