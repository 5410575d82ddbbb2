#pragma once
// The path service "path": the program's folders and the user's known
// folders by name, and lexical path helpers (join, normalize, dirname,
// basename, extname, is_absolute, resolve). Nothing here touches the disk.
#include "framework/app_folders.hpp"

#include "framework/plugin.hpp"

namespace velbrook::framework {

class PathPlugin : public Plugin {
 public:
  std::string_view name() const override { return "path"; }
  PermissionSets permissions() const override;
  void start(App& app) override;
  bool invoke(App& app, const std::string& operation, Invocation& inv) override;

 private:
  AppFolders folders_;
};

}  // namespace velbrook::framework
