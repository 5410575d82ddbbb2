#include "save_file.hpp"

#include <QSaveFile>
#include <QString>

namespace velbrook::framework {

Result<void> save_file(const std::filesystem::path& path, std::string_view bytes) {
  QSaveFile file(QString::fromStdString(path.string()));
  if (!file.open(QIODevice::WriteOnly)) return fail(file.errorString().toStdString());
  if (file.write(bytes.data(), qint64(bytes.size())) != qint64(bytes.size())) {
    const std::string cause = file.errorString().toStdString();
    file.cancelWriting();
    return fail(cause);
  }
  if (!file.commit()) return fail(file.errorString().toStdString());
  return {};
}

}  // namespace velbrook::framework
