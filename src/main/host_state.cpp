#include "main/host_state.hpp"

#include <iostream>
#include <mutex>
#include <stdexcept>

namespace velbrook::host {

void install_host_platform(framework::App& app) {
  app.manage<platform::Platform>(std::shared_ptr<platform::Platform>(platform::create_platform()));
}

platform::Platform& host_platform(framework::App& app) {
  auto platform = app.state<platform::Platform>();
  if (!platform) throw std::logic_error("the platform is used before the set-up step made it");
  return *platform;
}

void print_line(const std::string& line) {
  static std::mutex output_mutex;
  std::lock_guard lock(output_mutex);
  std::cout << line << '\n' << std::flush;
}

}  // namespace velbrook::host
