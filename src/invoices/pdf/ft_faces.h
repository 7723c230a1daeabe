// FreeType faces handed to cairo: each cairo face owns its FreeType face and
// a share of the library that made it, so cairo may let go of it last, after
// the thread that opened it has ended. Opening and reading a face uses its
// library, so a library belongs to one thread (the invoice fonts' owner).
#pragma once

#include <memory>

#include <ft2build.h>
#include FT_FREETYPE_H

struct _cairo_font_face;

namespace invoices::pdf {

struct FtLibrary {
  FT_Library lib = nullptr;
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
