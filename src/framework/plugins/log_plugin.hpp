#pragma once
// The log service: records at Info and above go to standard output, to the
// pages as "log://log" events and to velbrook.log in the log folder. A file
// larger than the limit is moved aside under a dated name when the service starts.
#include "framework/plugin.hpp"
#include "core/result.hpp"

#include <spdlog/common.h>

#include <chrono>
#include <ctime>
#include <filesystem>
#include <memory>
#include <string>

namespace velbrook::framework {

inline constexpr std::uintmax_t kLogFileLimit = 10'485'760;

// "[YYYY-MM-DD][hh:mm:ss][LEVEL][target] message" in local time.
std::string format_log_line(const std::tm& local_time, spdlog::level::level_enum level, std::string_view target,
                            std::string_view message);

// Moves `dir`/`name`.log aside when it is larger than kLogFileLimit, to
// `name`_YYYY-MM-DD_hh-mm-ss.log (an existing file of that name first gets
// ".bak" appended). Rotated files are never deleted. Returns the new name, if any.
Result<std::optional<std::filesystem::path>> rotate_log_file(const std::filesystem::path& dir, const std::string& name,
                                                             const std::tm& local_time);

class LogPlugin : public Plugin {
 public:
  // The file is `file_name`.log in the program's log folder.
  explicit LogPlugin(std::string file_name);
  std::string_view name() const override { return "log"; }
  PermissionSets permissions() const override;
  void start(App& app) override;
  void stop(App& app) override;
  bool invoke(App& app, const std::string& operation, Invocation& inv) override;

  // Installs the default logger with its three targets, the file in `dir`.
  void install(const std::filesystem::path& dir);

 private:
  std::string file_name_;
  std::shared_ptr<class WebviewLogSink> webview_sink_;
};

}  // namespace velbrook::framework
