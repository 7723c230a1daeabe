#include "platform/linux/window_report.h"

#include "util/unicode.h"

namespace platform::linux_desktop {

std::optional<activity::CaptureSample> sample_of(const WindowReport& report, AppNames& names) {
  // The desktop file's name is the better key; the class is the fallback
  // name when no desktop file matches either.
  const std::string& primary = report.app_id.empty() ? report.wm_class : report.app_id;
  const std::string& secondary = report.app_id.empty() ? std::string() : report.wm_class;
  auto name = names.lookup(primary, secondary, report.pid);
  if (!name) return std::nullopt;
  return activity::CaptureSample{
      .app = name->display_name,
      .title = util::make_valid_utf8(report.title),
      .bundle_id = name->identifier,
      .url = std::nullopt,
      .domain = std::nullopt,
      .present = report.fullscreen,
  };
}

}  // namespace platform::linux_desktop
