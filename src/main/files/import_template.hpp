#pragma once
// The XLSX import template in the application-data folder: an example sheet in
// the layout that the library import reads. It is written once and never
// replaced, so a template the user has edited stays as it is.
#include "core/result.hpp"

#include <xlsxwriter.h>

#include <filesystem>
#include <string>

namespace velbrook::host {

inline constexpr const char* kImportTemplateFileName = "import_template_1.1.xlsx";

// The template's path in `folder`. When anything of that name exists there
// (a file or a folder), answers its path at once and writes nothing; otherwise
// creates the folder with its parents, writes the workbook and answers the path.
// A step that found no room on the disk is refused as DiskFull.
Result<std::filesystem::path> ensure_import_template(const std::filesystem::path& folder);

// The error texts of the writer's failing steps, each a fixed prefix followed
// by the writer's error text.
std::string template_row_height_error(lxw_error error);
std::string template_column_width_error(lxw_error error);
std::string template_header_error(lxw_error error);
std::string template_data_error(lxw_error error);
std::string template_save_error(lxw_error error);

}  // namespace velbrook::host
