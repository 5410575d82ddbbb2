/*
 * Opens Qt message boxes and file dialogs for the pages without blocking the event loop. Each
 * dialog is heap-allocated, deletes itself on close, is shown with open(), and answers a copied
 * Reply from its finished signal. message_box turns ask, confirm and message into button sets.
 * file_dialog checks filters and default_path, sets the dialog's mode, and on acceptance adds each
 * picked path to the FsScope state, when there is one, before answering. The strings built by
 * qt_name_filter also serve as keys: a selected filter's text is looked up by index in
 * name_filters to find its DialogFilter.
 */
#include "framework/plugins/dialog_plugin.hpp"

#include "framework/plugins/fs/fs_scope.hpp"
#include "framework/command_args.hpp"
#include "framework/op_args.hpp"

#include "framework/app.hpp"
#include "framework/web_window.hpp"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>

#include <cctype>
#include <filesystem>
#include <memory>

namespace velbrook::framework {

using nlohmann::json;

// For example, {"Images", {"png", "*"}} becomes "Images (*.png *)".
std::string qt_name_filter(const DialogFilter& filter) {
  std::string patterns;
  for (const auto& ext : filter.extensions) {
    if (!patterns.empty()) patterns += ' ';
    patterns += ext == "*" ? "*" : "*." + ext;
  }
  return filter.name + " (" + patterns + ")";
}

std::string with_default_extension(const std::string& path, const DialogFilter* chosen) {
  const std::filesystem::path p(path);
  // With no filter, or with "*" as the filter's first extension, the path is returned unchanged.
  if (!chosen || chosen->extensions.empty() || chosen->extensions.front() == "*") return path;
  // A name that already has an extension keeps it, so "notes.md" stays as typed. Only "notes"
  // becomes "notes.txt" under a filter with {"txt", "md"}.
  if (p.has_extension()) return path;
  return path + "." + chosen->extensions.front();
}

namespace {

// "*" is the catch-all. Anything else is 1 to 32 characters, and dots are allowed, so "tar.gz"
// passes.
bool valid_extension(const std::string& ext) {
  if (ext == "*") return true;
  if (ext.empty() || ext.size() > 32) return false;
  for (unsigned char c : ext)
    if (!(std::isalnum(c) || c == '_' || c == '-' || c == '.')) return false;
  return true;
}

Result<std::vector<DialogFilter>> read_filters(const Invocation& inv, const std::string& op) {
  std::vector<DialogFilter> out;
  const auto found = inv.args.find("filters");
  // A missing or null filters argument means no filters, not an error.
  if (found == inv.args.end() || found->is_null()) return out;
  const auto bad = [&](const std::string& cause) { return op_args::invalid(op, "filters", cause); };
  if (!found->is_array()) return bad("expected a sequence of {name, extensions}");
  for (const auto& item : *found) {
    if (!item.is_object() || !item.contains("name") || !item["name"].is_string() || !item.contains("extensions") ||
        !item["extensions"].is_array())
      return bad("expected a sequence of {name, extensions}");
    DialogFilter filter{item["name"].get<std::string>(), {}};
    // Parentheses are refused because qt_name_filter wraps the patterns in them. A newline is
    // refused as well.
    if (filter.name.empty() || filter.name.find_first_of("()\n") != std::string::npos)
      return bad("a filter name must be a non-empty text without parentheses");
    for (const auto& ext : item["extensions"]) {
      if (!ext.is_string() || !valid_extension(ext.get<std::string>()))
        return bad("an extension must be letters, digits, '_', '-' or '.' (or \"*\"): " + describe_json(ext));
      filter.extensions.push_back(ext.get<std::string>());
    }
    // An empty extension list is refused, so extensions.front() is defined wherever it is used
    // later.
    if (filter.extensions.empty()) return bad("a filter needs at least one extension");
    out.push_back(std::move(filter));
  }
  return out;
}

// The page's window as the dialog's parent, while it is on screen.
QWidget* parent_for(App& app, const Invocation& inv) {
  WebWindow* w = app.window(inv.caller.window_label);
  // A hidden or unknown window gives a null parent, and the dialog opens on its own.
  return w && w->isVisible() ? w : nullptr;
}

QString title_or(const std::optional<std::string>& title, App& app) {
  // Without a title, the dialog shows the product name.
  return QString::fromStdString(title ? *title : app.context().product_name);
}

bool message_box(App& app, const std::string& op, Invocation& inv) {
  const auto refuse = [&](const std::string& text) {
    inv.reply.error(text);
    return true;
  };
  const auto args = read_operation_args(inv, op,
                                        {{"message", ArgType::String},
                                         {"title", ArgType::OptionalString},
                                         {"kind", ArgType::OptionalString},
                                         {"ok_label", ArgType::OptionalString},
                                         {"cancel_label", ArgType::OptionalString}});
  if (!args) return true;
  const auto& ok_label = args->optional_string("ok_label");
  const auto& cancel_label = args->optional_string("cancel_label");

  // An absent kind and "info" both show the information icon. Any other unknown kind is refused
  // before a box is created.
  QMessageBox::Icon icon = QMessageBox::Information;
  if (const auto& kind = args->optional_string("kind")) {
    if (*kind == "warning")
      icon = QMessageBox::Warning;
    else if (*kind == "error")
      icon = QMessageBox::Critical;
    else if (*kind != "info")
      return refuse(op_args::invalid(op, "kind", "expected info, warning or error").message);
  }

  auto* box =
      new QMessageBox(icon, title_or(args->optional_string("title"), app),
                      QString::fromStdString(args->string("message")), QMessageBox::NoButton, parent_for(app, inv));
  // The box deletes itself once closed, so nothing else holds it after finished.
  box->setAttribute(Qt::WA_DeleteOnClose);
  QPushButton* accept = nullptr;
  QPushButton* reject = nullptr;
  // Custom labels replace the default texts but not the button roles.
  const auto label = [](const std::optional<std::string>& custom, const char* fallback) {
    return custom ? QString::fromStdString(*custom) : QString::fromUtf8(fallback);
  };
  if (op == "ask") {
    accept = box->addButton(label(ok_label, "Yes"), QMessageBox::YesRole);
    reject = box->addButton(label(cancel_label, "No"), QMessageBox::NoRole);
  } else if (op == "confirm") {
    accept = box->addButton(label(ok_label, "OK"), QMessageBox::AcceptRole);
    reject = box->addButton(label(cancel_label, "Cancel"), QMessageBox::RejectRole);
  } else {
    accept = box->addButton(label(ok_label, "OK"), QMessageBox::AcceptRole);
  }
  // Enter picks the accept button. Escape picks the reject button, or the only button of a plain
  // message.
  box->setDefaultButton(accept);
  box->setEscapeButton(reject ? reject : accept);

  const Reply reply = inv.reply;
  // ask and confirm answer a boolean; message answers with no value.
  const bool answers_bool = op != "message";
  QObject::connect(box, &QMessageBox::finished, box, [box, accept, reply, answers_bool](int) {
    if (answers_bool)
      reply.ok(box->clickedButton() == accept);
    else
      reply.ok();
  });
  box->open();
  return true;
}

bool file_dialog(App& app, const std::string& op, Invocation& inv) {
  const auto refuse = [&](const std::string& text) {
    inv.reply.error(text);
    return true;
  };
  const auto args = read_operation_args(inv, op,
                                        {{"title", ArgType::OptionalString},
                                         {"default_path", ArgType::OptionalString},
                                         {"multiple", ArgType::OptionalBool},
                                         {"directory", ArgType::OptionalBool}});
  if (!args) return true;
  auto filters = read_filters(inv, op);
  if (!filters) return refuse(filters.error());
  const bool saving = op == "save";
  // Both flags default to false when absent or null.
  const bool multiple = args->optional_boolean("multiple").value_or(false);
  const bool directory = args->optional_boolean("directory").value_or(false);
  const auto& default_path = args->optional_string("default_path");
  // A path holding a NUL is refused before it reaches Qt.
  if (default_path && default_path->find('\0') != std::string::npos)
    return refuse(op_args::invalid(op, "default_path", "a path must not contain a NUL character").message);

  auto* dialog = new QFileDialog(parent_for(app, inv), title_or(args->optional_string("title"), app));
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  // Qt's own widget dialog is used, not the platform's native one.
  dialog->setOption(QFileDialog::DontUseNativeDialog);
  if (saving) {
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    // AnyFile lets the save dialog accept names that do not exist yet.
    dialog->setFileMode(QFileDialog::AnyFile);
  } else if (directory) {
    dialog->setFileMode(QFileDialog::Directory);
    // The saving branch comes first, so "directory" has no effect on a save.
    dialog->setOption(QFileDialog::ShowDirsOnly);
  } else {
    dialog->setFileMode(multiple ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
  }
  QStringList name_filters;
  for (const auto& f : filters.value()) name_filters << QString::fromStdString(qt_name_filter(f));
  // Without filters, the dialog keeps its default of showing every file.
  if (!name_filters.isEmpty()) dialog->setNameFilters(name_filters);
  if (saving) {
    // A name typed without an extension gets the chosen filter's first one
    // before the dialog checks for an existing file of that name.
    const auto suffix_for = [filters = filters.value(), name_filters](const QString& chosen) {
      // name_filters was built in the same order as filters, so the index of the chosen text is
      // also the index of its DialogFilter.
      const auto index = name_filters.indexOf(chosen);
      if (index < 0 || filters[index].extensions.front() == "*") return QString();
      return QString::fromStdString(filters[index].extensions.front());
    };
    // The first filter is the one selected when the dialog opens, so its suffix applies until the
    // user picks another.
    if (!name_filters.isEmpty()) dialog->setDefaultSuffix(suffix_for(name_filters.front()));
    QObject::connect(dialog, &QFileDialog::filterSelected, dialog,
                     [dialog, suffix_for](const QString& chosen) { dialog->setDefaultSuffix(suffix_for(chosen)); });
  }

  // The default path: a folder to start in, a file name to propose, or both.
  dialog->setDirectory(QDir::home());
  // An absolute existing folder becomes the start folder. Otherwise "/tmp/q3.csv" starts in /tmp
  // and proposes q3.csv, while a bare "q3.csv" keeps the home folder and only proposes the name.
  if (default_path) {
    const QFileInfo info(QString::fromStdString(*default_path));
    if (info.isAbsolute() && info.isDir()) {
      dialog->setDirectory(info.absoluteFilePath());
    } else {
      if (info.isAbsolute() || default_path->find('/') != std::string::npos) dialog->setDirectory(info.absolutePath());
      dialog->selectFile(info.fileName());
    }
  }

  const Reply reply = inv.reply;
  // For a save, "directory" and "multiple" are ignored, and the answer is always one file path.
  const bool folder_pick = directory && !saving;
  const bool many = multiple && !saving;
  QObject::connect(dialog, &QFileDialog::finished, dialog,
                   [&app, dialog, reply, saving, folder_pick, many, filters = filters.value(),
                    name_filters](int result) {
                     // Cancelling, or accepting with nothing selected, answers null.
                     if (result != QDialog::Accepted || dialog->selectedFiles().isEmpty()) return reply.ok(nullptr);
                     // The scope state may be absent, in which case the picks are answered without
                     // joining any scope.
                     auto scope = app.state<FsScope>();
                     std::vector<std::string> picked;
                     for (const QString& file : dialog->selectedFiles()) picked.push_back(file.toStdString());
                     if (saving) {
                       const auto index = name_filters.indexOf(dialog->selectedNameFilter());
                       // The filter's extension is added once more after the dialog closes. A name
                       // that already has an extension, including one added as the default suffix,
                       // is left alone, so the extension is never doubled.
                       picked.front() = with_default_extension(picked.front(), index >= 0 ? &filters[index] : nullptr);
                       // A save answers only the first selected path.
                       picked.resize(1);
                     }
                     if (scope)
                       for (const auto& path : picked)
                         folder_pick ? scope->allow_folder(path) : scope->allow_file(path);
                     // Only multiple-file opens answer a list; all others answer one path string.
                     if (many) return reply.ok(picked);
                     reply.ok(picked.front());
                   });
  dialog->open();
  return true;
}

}  // namespace

bool DialogPlugin::invoke(App& app, const std::string& op, Invocation& inv) {
  // Each operation goes to its dialog builder, and any other operation is reported as not handled.
  if (op == "ask" || op == "confirm" || op == "message") return message_box(app, op, inv);
  if (op == "open" || op == "save") return file_dialog(app, op, inv);
  return false;
}

// There is no default set, so each dialog operation has to be granted on its own.
PermissionSets DialogPlugin::permissions() const {
  return {
      {"dialog:allow-ask", {"plugin:dialog|ask"}},         {"dialog:allow-confirm", {"plugin:dialog|confirm"}},
      {"dialog:allow-message", {"plugin:dialog|message"}}, {"dialog:allow-open", {"plugin:dialog|open"}},
      {"dialog:allow-save", {"plugin:dialog|save"}},
  };
}

}  // namespace velbrook::framework
