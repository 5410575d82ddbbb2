/*
 * Formats log records as one line each and sends them to three targets: standard output, a file in
 * the log folder, and the pages as events. install rotates an oversized file, opens the file
 * target and makes a logger with these sinks the default. start calls install and then attaches
 * the application to the page target, which drops records until it is attached and again after
 * stop. A page's log operation builds its own record under the target "webview" and writes it
 * straight to the default logger's sinks.
 */
#include "framework/plugins/log_plugin.hpp"

#include "framework/command_args.hpp"

#include "framework/app.hpp"
#include "platform/folders.hpp"

#include <spdlog/sinks/base_sink.h>
#include <spdlog/spdlog.h>

#include <atomic>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <mutex>

namespace velbrook::framework {

namespace fs = std::filesystem;

namespace {

// Error and critical share ERROR; trace and any other level, off included, print as TRACE.
const char* level_text(spdlog::level::level_enum level) {
  switch (level) {
    case spdlog::level::err:
    case spdlog::level::critical: return "ERROR";
    case spdlog::level::warn: return "WARN";
    case spdlog::level::info: return "INFO";
    case spdlog::level::debug: return "DEBUG";
    default: return "TRACE";
  }
}

std::tm local_tm(spdlog::log_clock::time_point when) {
  std::time_t t = spdlog::log_clock::to_time_t(when);
  std::tm out{};
  // localtime_r fills a tm owned by the caller rather than a shared static one.
  localtime_r(&t, &out);
  return out;
}

std::string line_of(const spdlog::details::log_msg& msg) {
  return format_log_line(local_tm(msg.time), msg.level,
                         std::string_view(msg.logger_name.data(), msg.logger_name.size()),
                         std::string_view(msg.payload.data(), msg.payload.size()));
}

// Formats with format_log_line instead of spdlog's pattern, so every target prints the same line.
class StdoutSink : public spdlog::sinks::base_sink<std::mutex> {
 protected:
  void sink_it_(const spdlog::details::log_msg& msg) override {
    const std::string line = line_of(msg) + "\n";
    std::fwrite(line.data(), 1, line.size(), stdout);
  }
  void flush_() override { std::fflush(stdout); }
};

class FileSink : public spdlog::sinks::base_sink<std::mutex> {
 public:
  // The file is opened for appending in binary mode, so earlier records stay and lines are written
  // byte for byte; install drops this target if the open fails.
  explicit FileSink(const fs::path& path) : out_(path, std::ios::app | std::ios::binary) {}
  bool is_open() const { return out_.is_open(); }

 protected:
  void sink_it_(const spdlog::details::log_msg& msg) override {
    out_ << line_of(msg) << '\n';
    // Each record is flushed at once, so the file holds everything up to the last record.
    out_.flush();
  }
  void flush_() override { out_.flush(); }

 private:
  std::ofstream out_;
};

}  // namespace

// Sends every record to the pages as a "log://log" event.
class WebviewLogSink : public spdlog::sinks::base_sink<std::mutex> {
 public:
  void attach(App* app) { app_.store(app); }

 protected:
  void sink_it_(const spdlog::details::log_msg& msg) override {
    // Atomic, so attach can change the application while records are being written; a null
    // application drops the record.
    App* app = app_.load();
    if (!app) return;
    // Levels as the pages number them: 1 trace .. 5 error.
    int level = msg.level >= spdlog::level::err    ? 5
                : msg.level == spdlog::level::warn ? 4
                : msg.level == spdlog::level::info ? 3
                                                   : 2;
    app->emit("log://log", {{"message", line_of(msg)}, {"level", level}});
  }
  void flush_() override {}

 private:
  std::atomic<App*> app_{nullptr};
};

std::string format_log_line(const std::tm& t, spdlog::level::level_enum level, std::string_view target,
                            std::string_view message) {
  char stamp[32];
  // tm counts years from 1900 and months from 0, hence the corrections; the stamp uses 22 of its
  // 32 characters.
  std::snprintf(stamp, sizeof stamp, "[%04d-%02d-%02d][%02d:%02d:%02d]", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday,
                t.tm_hour, t.tm_min, t.tm_sec);
  std::string line = stamp;
  line += "[";
  line += level_text(level);
  line += "][";
  line += target;
  line += "] ";
  line += message;
  return line;
}

Result<std::optional<fs::path>> rotate_log_file(const fs::path& dir, const std::string& name, const std::tm& t) {
  const fs::path current = dir / (name + ".log");
  std::error_code ec;
  // A missing file, or one whose type cannot be read, is nothing to rotate.
  if (!fs::is_regular_file(current, ec)) return std::optional<fs::path>();
  const auto size = fs::file_size(current, ec);
  if (ec) return fail("Failed to read the size of " + current.string() + ": " + ec.message());
  // A file of exactly the limit (10 MiB) stays where it is; only a larger one is moved.
  if (size <= kLogFileLimit) return std::optional<fs::path>();

  char stamp[32];
  std::snprintf(stamp, sizeof stamp, "_%04d-%02d-%02d_%02d-%02d-%02d", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday,
                t.tm_hour, t.tm_min, t.tm_sec);
  const fs::path rotated = dir / (name + stamp + ".log");
  // Two rotations in the same second would use the same name, so the file already there is first
  // moved aside to .bak.
  if (fs::exists(rotated, ec)) {
    fs::rename(rotated, fs::path(rotated.string() + ".bak"), ec);
    if (ec) return fail("Failed to move " + rotated.string() + " aside: " + ec.message());
  }
  fs::rename(current, rotated, ec);
  if (ec) return fail("Failed to rotate " + current.string() + ": " + ec.message());
  return std::optional<fs::path>(rotated);
}

LogPlugin::LogPlugin(std::string file_name)
    : file_name_(std::move(file_name)), webview_sink_(std::make_shared<WebviewLogSink>()) {}

void LogPlugin::install(const fs::path& dir) {
  std::vector<spdlog::sink_ptr> sinks{std::make_shared<StdoutSink>(), webview_sink_};
  std::error_code ec;
  // A failure to create the folder is not reported here; it shows up as the file failing to open.
  fs::create_directories(dir, ec);
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  // A failed rotation is only printed, and logging goes on into the existing file.
  if (auto rotated = rotate_log_file(dir, file_name_, local); !rotated) std::cerr << rotated.error() << std::endl;
  auto file = std::make_shared<FileSink>(dir / (file_name_ + ".log"));
  if (file->is_open()) sinks.push_back(file);
  auto logger = std::make_shared<spdlog::logger>("velbrook", sinks.begin(), sinks.end());
  logger->set_level(spdlog::level::info);
  // Every record at Info or above is flushed as soon as it is written.
  logger->flush_on(spdlog::level::info);
  spdlog::set_default_logger(logger);
}

void LogPlugin::start(App& app) {
  if (auto dir = platform::log_dir(app.context().identifier))
    install(*dir);
  else
    std::cerr << "Failed to resolve the log folder; logging to standard output only" << std::endl;
  webview_sink_->attach(&app);
}
void LogPlugin::stop(App&) { webview_sink_->attach(nullptr); }

bool LogPlugin::invoke(App&, const std::string& operation, Invocation& inv) {
  if (operation != "log") return false;
  const auto args =
      read_operation_args(inv, operation, {{"message", ArgType::String}, {"level", ArgType::OptionalInt32}});
  if (!args) return true;
  // A missing level means 3 (info); 5 and above map to error, and 1 and below to trace. For
  // example, level 2 becomes debug, which the info-level logger drops.
  const int level = args->optional_int32("level").value_or(3);
  const auto spd = level >= 5   ? spdlog::level::err
                   : level == 4 ? spdlog::level::warn
                   : level == 3 ? spdlog::level::info
                   : level == 2 ? spdlog::level::debug
                                : spdlog::level::trace;
  // Page records carry their own target so the line tells where they came from.
  // log_msg only views its text, so the text must outlive it.
  const std::string& text = args->string("message");
  auto logger = spdlog::default_logger();
  // Bypassing logger->log lets the record carry the target "webview" instead of the logger's own
  // name.
  spdlog::details::log_msg msg(spdlog::source_loc{}, "webview", spd, text);
  // Both the logger's level and each sink's level are checked, as logger->log would check them.
  if (logger->should_log(spd)) {
    for (auto& sink : logger->sinks())
      if (sink->should_log(spd)) sink->log(msg);
    // The sinks are written directly, so the logger's flush level is applied here.
    if (spd >= logger->flush_level()) logger->flush();
  }
  inv.reply.ok();
  return true;
}

PermissionSets LogPlugin::permissions() const {
  // log:default grants the operation only through log:allow-log, which names the single log
  // operation.
  return {
      {"log:default", {"log:allow-log"}},
      {"log:allow-log", {"plugin:log|log"}},
  };
}

}  // namespace velbrook::framework
