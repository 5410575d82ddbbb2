#pragma once
// The file-system service "fs": whole-file reading and writing (bytes and
// text), exists, create, remove, make a folder and read a folder — only inside
// the FsScope (the program's own folders and the paths picked in a dialog of
// this run). A path outside it is refused with "forbidden path: <path>"
// before anything is touched. The file work runs on the runtime's workers.
#include "framework/app_folders.hpp"
#include "framework/plugins/fs/fs_scope.hpp"

#include "framework/plugin.hpp"

#include <memory>

namespace velbrook::framework {

class FsPlugin : public Plugin {
 public:
  std::string_view name() const override { return "fs"; }
  PermissionSets permissions() const override;
  // Makes the scope shared state, so the dialog service can add to it.
  void start(App& app) override;
  bool invoke(App& app, const std::string& operation, Invocation& inv) override;

 private:
  AppFolders folders_;
  std::shared_ptr<FsScope> scope_;
};

}  // namespace velbrook::framework
