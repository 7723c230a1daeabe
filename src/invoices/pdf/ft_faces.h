// FreeType faces handed to cairo: each cairo face owns its FreeType face and
// a share of the library that made it, so cairo may let go of it last, after
// the thread that opened it has ended. FreeType lets faces of one library
// be used on different threads but not be created and freed at once, so
// both happen under the library's mutex: cairo may free a face on whatever
// thread lets go of it while its owner opens another.
#pragma once

#include <memory>
#include <mutex>

#include <ft2build.h>
#include FT_FREETYPE_H

struct _cairo_font_face;

namespace invoices::pdf {

struct FtLibrary {
  FT_Library lib = nullptr;
  std::mutex mutex;  // held around FT_New_*Face and FT_Done_Face
  FtLibrary() = default;
  FtLibrary(const FtLibrary&) = delete;
  FtLibrary& operator=(const FtLibrary&) = delete;
  ~FtLibrary();
};

// A new library; nullptr when FreeType cannot start.
std::shared_ptr<FtLibrary> make_ft_library();

// A cairo face over `face` (opened from `library`), which it now owns and
// frees with the cairo face; on failure the face is freed and nullptr is
// returned.
_cairo_font_face* make_cairo_face(const std::shared_ptr<FtLibrary>& library, FT_Face face, int load_flags);

}  // namespace invoices::pdf
