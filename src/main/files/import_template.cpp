/*
 * Creates the bilingual import-template spreadsheet in a folder once and then keeps it.
 * ensure_import_template returns an existing entry as is; otherwise write_template builds the
 * workbook with libxlsxwriter in a scratch folder and copies its bytes to a temporary name beside
 * the target, and publish gives that file the final name without overwriting anything that
 * appeared meanwhile.
 */
#include "main/files/import_template.hpp"

#include "core/write_refusal.hpp"
#include "platform/system_files.hpp"

#include <QTemporaryDir>

#include <spdlog/spdlog.h>

#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <memory>
#include <system_error>

namespace velbrook::host {

namespace fs = std::filesystem;

namespace {

constexpr const char* kSheetName = "导入模板";
constexpr lxw_color_t kNoteColour = 0xFF0000;

// One spreadsheet row: its four strings go to columns 0 to 3 in the order of kHeadings.
struct Row {
  const char* category;
  const char* group;
  const char* title;
  const char* text;
};

constexpr std::array<const char*, 4> kHeadings = {"类别/Category", "分组/Group", "标题/Title", "文本/Text"};

constexpr Row kWelcome = {
    "业务咨询/Business Inquiry", "账号注册/Account Registration", "欢迎新用户/Welcome New Users",
    "欢迎加入我们！注册只需3步：1.输入邮箱 2.设置安全密码 3.完成邮箱验证。/Welcome to join us! Registration only "
    "takes 3 steps: 1. Enter your email 2. Set a secure password 3. Complete email verification."};
constexpr Row kSuggestion = {
    "售后服务/After-sales Service", "投诉建议/Complaint & Suggestion", "产品功能建议/Product Function Suggestion",
    "感谢您的宝贵建议！我们已记录您的需求，将会在后续产品优化中参考评估。/Thank you for your valuable suggestion! We "
    "have recorded your needs and will refer to them during future product optimization."};
constexpr Row kMaintenance = {
    "技术支持/Technical Support", "系统公告/System Announcement", "临时维护通知/Temporary Maintenance Notice",
    "紧急通知：系统正在紧急维护，预计需要1小时。维护期间服务不可用，请耐心等待。/Urgent Notice: The system is "
    "undergoing emergency maintenance, which is expected to take 1 hour. The service will be unavailable during this "
    "time. Please be patient."};
// Each sample phrase fills two consecutive rows.
constexpr std::array<const Row*, 6> kDataRows = {&kWelcome,    &kWelcome,     &kSuggestion,
                                                 &kSuggestion, &kMaintenance, &kMaintenance};

constexpr const char* kChineseNote =
    "（为方便不同语言使用者理解，此示例文档采用中英双语展示，在实际创建并导入文档时，按您所需填写内容即可）";
constexpr const char* kEnglishNote =
    "（To facilitate understanding by users of different languages, this sample document is presented in both Chinese "
    "and English. When actually creating and importing the document, you can fill in the content as you need.）";

// Joins a step prefix with the writer's own error text, e.g. "Failed to write data: " followed by
// lxw_strerror's message.
std::string writer_error(const char* prefix, lxw_error error) { return prefix + std::string(lxw_strerror(error)); }

// Discards a workbook that was never saved; nothing reaches the disk.
struct UnsavedWorkbook {
  // On every early return this frees the workbook without saving it; the success path hands it to
  // workbook_close instead.
  void operator()(lxw_workbook* workbook) const { lxw_workbook_free(workbook); }
};
using WorkbookPtr = std::unique_ptr<lxw_workbook, UnsavedWorkbook>;

lxw_format* make_format(lxw_workbook* workbook, bool bold, double size) {
  lxw_format* format = workbook_add_format(workbook);
  if (!format) return nullptr;
  if (bold) format_set_bold(format);
  format_set_font_size(format, size);
  return format;
}

// Writes the whole workbook to `target`. On failure nothing is left at `target`.
Result<void> write_workbook(const fs::path& target) {
  WorkbookPtr workbook(workbook_new(target.c_str()));
  if (!workbook) return fail(template_save_error(LXW_ERROR_MEMORY_MALLOC_FAILED));
  lxw_format* heading = make_format(workbook.get(), true, 14);
  lxw_format* data = make_format(workbook.get(), false, 14);
  if (!heading || !data) return fail(template_data_error(LXW_ERROR_MEMORY_MALLOC_FAILED));

  if (lxw_error e = workbook_validate_sheet_name(workbook.get(), kSheetName); e != LXW_NO_ERROR)
    return fail(writer_error("Failed to set worksheet name: ", e));
  lxw_worksheet* sheet = workbook_add_worksheet(workbook.get(), kSheetName);
  if (!sheet) return fail(writer_error("Failed to set worksheet name: ", LXW_ERROR_MEMORY_MALLOC_FAILED));

  // Nine rows are sized: the heading and six data rows (0 to 6) get 40 pixels, the two note rows
  // (7 and 8) get 47.
  for (lxw_row_t row = 0; row < 9; ++row)
    if (lxw_error e = worksheet_set_row_pixels(sheet, row, row < 7 ? 40 : 47, nullptr); e != LXW_NO_ERROR)
      return fail(template_row_height_error(e));
  // Five columns are sized: 0 to 2 get width 30, and 3 and 4 get width 80.
  for (lxw_col_t col = 0; col < 5; ++col)
    if (lxw_error e = worksheet_set_column(sheet, col, col, col < 3 ? 30 : 80, nullptr); e != LXW_NO_ERROR)
      return fail(template_column_width_error(e));

  for (lxw_col_t col = 0; col < kHeadings.size(); ++col)
    if (lxw_error e = worksheet_write_string(sheet, 0, col, kHeadings[col], heading); e != LXW_NO_ERROR)
      return fail(template_header_error(e));

  // Data entry i goes to sheet row i + 1 below the headings, so the six entries fill rows 1 to 6
  // and each sample phrase appears on two rows.
  for (lxw_row_t i = 0; i < kDataRows.size(); ++i) {
    const Row& row = *kDataRows[i];
    const std::array<const char*, 4> cells = {row.category, row.group, row.title, row.text};
    for (lxw_col_t col = 0; col < cells.size(); ++col)
      if (lxw_error e = worksheet_write_string(sheet, i + 1, col, cells[col], data); e != LXW_NO_ERROR)
        return fail(template_data_error(e));
  }

  // The notes use their own bold 18-point format, coloured through kNoteColour, in column 0 of
  // rows 7 and 8.
  lxw_format* note = make_format(workbook.get(), true, 18);
  if (!note) return fail(template_data_error(LXW_ERROR_MEMORY_MALLOC_FAILED));
  format_set_font_color(note, kNoteColour);
  if (lxw_error e = worksheet_write_string(sheet, 7, 0, kChineseNote, note); e != LXW_NO_ERROR)
    return fail(template_data_error(e));
  if (lxw_error e = worksheet_write_string(sheet, 8, 0, kEnglishNote, note); e != LXW_NO_ERROR)
    return fail(template_data_error(e));

  // workbook_close saves and frees the workbook whatever its outcome. Its
  // error says only that the zip file failed; a full disk is named by errno.
  errno = 0;
  // The pointer is released before the call, so the deleter cannot free it a second time.
  const lxw_error saved = workbook_close(workbook.release());
  if (saved != LXW_NO_ERROR) {
    // errno is captured at once, before the remove below can change it.
    const int error_number = errno;
    std::error_code ignored;
    // Any partial file at the target is removed, so that a failure leaves nothing there.
    fs::remove(target, ignored);
    // A full disk gets its own refusal and the system's message; any other failure keeps the
    // writer's message.
    if (is_disk_full(error_number))
      return fail(Refusal::DiskFull, "Failed to save template file: " + std::generic_category().message(error_number));
    return fail(template_save_error(saved));
  }
  return {};
}

// The workbook is built in a private scratch folder and its bytes then
// written to `target`, synced and checked by size: the writer itself does
// not say whether its bytes reached the disk.
Result<void> write_template(const fs::path& target) {
  // The scratch folder and whatever is built in it are removed when scratch goes out of scope.
  QTemporaryDir scratch;
  if (!scratch.isValid()) return fail("Failed to save template file: " + scratch.errorString().toStdString());
  const fs::path built = fs::path(scratch.path().toStdString()) / kImportTemplateFileName;
  if (auto written = write_workbook(built); !written) return written;
  // Reading back is capped at 16 MiB; a refused read reports its errno, or EIO when the reader set
  // none.
  constexpr std::uint64_t kMostTemplateBytes = 16 * 1024 * 1024;
  auto read = platform::read_regular_file(built, kMostTemplateBytes);
  if (read.refusal != platform::ReadRefusal::None)
    return fail("Failed to save template file: " +
                std::generic_category().message(read.error_number ? read.error_number : EIO));
  std::error_code ignored;
  fs::remove(target, ignored);  // a leftover of an earlier run of the same process id
  // write_new_file returns 0 on success or an errno value, which picks both the refusal kind and
  // the message.
  if (const int error_number = platform::write_new_file(target, read.bytes); error_number != 0) {
    const std::string cause = std::generic_category().message(error_number);
    spdlog::warn("template: cannot write {}: {} (errno {})", target.string(), cause, error_number);
    return fail(write_refusal(error_number), "Failed to write file " + target.string() + ": " + cause);
  }
  return {};
}

// Counts an entry only when its status can be read and is not not_found; an error reading the
// status counts as no entry.
bool entry_exists(const fs::path& path) {
  std::error_code ec;
  const fs::file_status status = fs::status(path, ec);
  return !ec && status.type() != fs::file_type::not_found;
}

// Moves the finished temporary file to `path` without ever replacing an entry
// that appeared there meanwhile: a hard link fails when the name is taken.
Result<void> publish(const fs::path& temporary, const fs::path& path) {
  std::error_code ec;
  // The hard link gives the template its final name while the temporary stays in place.
  fs::create_hard_link(temporary, path, ec);
  // Rename is tried only when the link failed for a reason other than a taken name and nothing
  // stands at the path yet.
  if (ec && ec != std::errc::file_exists && !entry_exists(path)) {
    // A file system without hard links: rename while the name is still free.
    ec.clear();
    fs::rename(temporary, path, ec);
    // A failed rename removes the temporary and reports the rename's error with its refusal kind.
    if (ec) {
      std::error_code ignored;
      fs::remove(temporary, ignored);
      return fail(write_refusal(ec), "Failed to save template file: " + ec.message());
    }
    return {};
  }
  // After a link, or when the name was already taken, the temporary is removed and the call still
  // succeeds; an existing entry is kept as it is.
  std::error_code ignored;
  fs::remove(temporary, ignored);
  return {};
}

}  // namespace

std::string template_row_height_error(lxw_error error) { return writer_error("Failed to set row height: ", error); }
std::string template_column_width_error(lxw_error error) { return writer_error("Failed to set column width: ", error); }
std::string template_header_error(lxw_error error) { return writer_error("Failed to write header: ", error); }
std::string template_data_error(lxw_error error) { return writer_error("Failed to write data: ", error); }
std::string template_save_error(lxw_error error) { return writer_error("Failed to save template file: ", error); }

// An entry already at the path is returned as it stands, without checking its contents.
Result<fs::path> ensure_import_template(const fs::path& folder) {
  const fs::path path = folder / kImportTemplateFileName;
  if (entry_exists(path)) return path;

  std::error_code ec;
  fs::create_directories(folder, ec);
  if (ec) return fail(write_refusal(ec), "Failed to create app data directory: " + ec.message());

  // Written under a temporary name first, so that a failed or interrupted
  // write never leaves a half-written template that would be kept for good.
  const fs::path temporary =
      folder / ("." + std::string(kImportTemplateFileName) + "." + std::to_string(::getpid()) + ".tmp");
  // The temporary name carries the process id, e.g. .<name>.1234.tmp, so two processes writing
  // into the same folder use different temporaries.
  if (auto written = write_template(temporary); !written) return written.failure();
  // On success the path holds either this call's template or an entry that appeared there first.
  if (auto published = publish(temporary, path); !published) return published.failure();
  return path;
}

}  // namespace velbrook::host
