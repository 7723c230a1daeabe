/*
 * Ties a FreeType face to the cairo face made from it: a holder with the face and a share of its
 * library is attached as user data, and cairo deletes it along with its own face.
 */
#include "invoices/pdf/ft_faces.h"

#include <cairo-ft.h>
#include <cairo.h>

namespace invoices::pdf {
namespace {

struct FaceHolder {
  std::shared_ptr<FtLibrary> library;
  FT_Face face = nullptr;
  ~FaceHolder() {
    if (!face) return;
    // The lock ends with this body, before the library member is released, since the last share
    // destroys the mutex.
    std::lock_guard lock(library->mutex);
    FT_Done_Face(face);
  }
};

const cairo_user_data_key_t kHolderKey{};

void destroy_holder(void* p) { delete static_cast<FaceHolder*>(p); }

}  // namespace

FtLibrary::~FtLibrary() {
  if (lib) FT_Done_FreeType(lib);
}

std::shared_ptr<FtLibrary> make_ft_library() {
  auto library = std::make_shared<FtLibrary>();
  if (FT_Init_FreeType(&library->lib) != 0) {
    library->lib = nullptr;
    return nullptr;
  }
  return library;
}

cairo_font_face_t* make_cairo_face(const std::shared_ptr<FtLibrary>& library, FT_Face face, int load_flags) {
  auto holder = std::make_unique<FaceHolder>();
  holder->library = library;
  holder->face = face;
  cairo_font_face_t* cairo_face = cairo_ft_font_face_create_for_ft_face(face, load_flags);
  if (cairo_font_face_status(cairo_face) != CAIRO_STATUS_SUCCESS) {
    cairo_font_face_destroy(cairo_face);
    return nullptr;
  }
  if (cairo_font_face_set_user_data(cairo_face, &kHolderKey, holder.get(), destroy_holder) !=
      CAIRO_STATUS_SUCCESS) {
    cairo_font_face_destroy(cairo_face);
    return nullptr;
  }
  // Cairo deletes the holder from here on; until now, a failure return freed the face through it.
  holder.release();
  return cairo_face;
}

}  // namespace invoices::pdf
