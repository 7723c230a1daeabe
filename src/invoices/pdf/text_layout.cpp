/*
 * Cleans, measures and wraps text for one face and size. wrap_text keeps just the strings from
 * wrap_paragraphs, which cleans its input, splits it at line feeds and fills each line greedily,
 * word by word. Wrapping and text_width both add up widths through the same extend helper, so they
 * share one way of measuring. Nothing is kept between calls here; fonts and sizes come in as
 * arguments.
 */
#include "invoices/pdf/text_layout.h"

#include "invoices/pdf/text_runs.h"
#include "invoices/text.h"

namespace invoices::pdf {
namespace {

// Scales an advance from font units to points: an advance of 600 in a 1000-unit em at size 10
// gives 6. units_per_em must not be zero.
float term(const FaceMetrics& m, char32_t c, float size) {
  return size * static_cast<float>(m.advance_of(c)) / static_cast<float>(m.units_per_em);
}

// Continues a running width: the same sum, in the same order, as measuring
// the joined text from its start. Text that Noto Sans draws alone is summed
// character by character; other text adds its pieces, shaped runs whole.
float extend(const InvoiceFonts& fonts, bool bold, float width, std::u32string_view more, float size) {
  if (noto_draws_all(fonts, bold, more)) {
    const FaceMetrics& m = fonts.metrics(bold);
    for (char32_t c : more) width += term(m, c, size);
    return width;
  }
  for (const auto& piece : cut_text(fonts, bold, more, size)) width += piece.width;
  return width;
}

}  // namespace

std::u32string clean_text(std::u32string_view text) {
  std::u32string out;
  out.reserve(text.size());
  for (char32_t c : text) {
    // Tab and line feed are tested before the control range because both lie below 0x20 and would
    // be dropped there. "a\r\nb" loses only its carriage return.
    if (c == U'\t')
      out.push_back(U' ');
    else if (c == U'\n')
      out.push_back(c);
    else if (c < 0x20 || (c >= 0x7F && c <= 0x9F))
      continue;
    else
      out.push_back(c);
  }
  return out;
}

std::u32string clean_text(std::string_view text) { return clean_text(text::to_u32(text)); }

float text_width(const InvoiceFonts& fonts, bool bold, std::u32string_view cleaned, float size) {
  return extend(fonts, bold, 0.0f, cleaned, size);
}

float text_width(const InvoiceFonts& fonts, bool bold, std::string_view text, float size) {
  return text_width(fonts, bold, clean_text(text), size);
}

std::vector<std::u32string> wrap_text(const InvoiceFonts& fonts, bool bold, std::string_view text,
                                      float max_width, float size) {
  std::vector<std::u32string> out;
  for (auto& line : wrap_paragraphs(fonts, bold, text, max_width, size)) out.push_back(std::move(line.text));
  return out;
}

std::vector<WrappedLine> wrap_paragraphs(const InvoiceFonts& fonts, bool bold, std::string_view text,
                                         float max_width, float size) {
  const FaceMetrics& m = fonts.metrics(bold);
  // Hides the function of the same name, so the call inside needs its pdf:: qualifier.
  auto extend = [&](float width, std::u32string_view more) {
    return pdf::extend(fonts, bold, width, more, size);
  };
  std::u32string cleaned = clean_text(text);
  std::vector<WrappedLine> out;

  std::u32string_view rest = cleaned;
  while (!rest.empty()) {
    auto feed = rest.find(U'\n');
    std::u32string_view source = rest.substr(0, feed);
    // A final line feed adds no line: "a\n" gives one, "a\n\nb" gives three.
    rest = feed == std::u32string_view::npos ? std::u32string_view{} : rest.substr(feed + 1);

    const bool right_to_left = right_to_left_paragraph(source);
    std::u32string current;
    float current_width = 0.0f;
    bool emitted_any = false;
    auto emit = [&] {
      // The clear after the move puts the string back in a known empty state for the next line.
      out.push_back({std::move(current), right_to_left});
      current.clear();
      current_width = 0.0f;
      emitted_any = true;
    };

    std::size_t i = 0;
    while (i < source.size()) {
      while (i < source.size() && is_layout_space(source[i])) ++i;
      std::size_t start = i;
      while (i < source.size() && !is_layout_space(source[i])) ++i;
      if (start == i) break;
      std::u32string_view word = source.substr(start, i - start);

      // With a limit of 100, a line of 60, a space of 3 and a word of 40 make 103, so the word
      // starts the next line at width 40.
      float candidate = current.empty() ? extend(0.0f, word) : extend(extend(current_width, U" "), word);
      if (candidate <= max_width) {
        if (!current.empty()) current.push_back(U' ');
        current.append(word);
        current_width = candidate;
        continue;
      }
      if (!current.empty()) emit();
      float alone = extend(0.0f, word);
      if (alone <= max_width) {
        current.assign(word);
        current_width = alone;
        continue;
      }
      // A word of other scripts is measured whole at each length, as its
      // shaped piece will be drawn; Noto Sans's characters add up alone.
      const bool plain = noto_draws_all(fonts, bold, word);
      for (char32_t c : word) {
        const std::u32string_view one(&c, 1);
        float with = plain ? current_width + term(m, c, size) : extend(0.0f, current + c);
        // A character wider than the limit still gets a line, which then exceeds max_width;
        // without the empty check, a blank line would precede it.
        if (!current.empty() && with > max_width) {
          emit();
          with = plain ? term(m, c, size) : extend(0.0f, one);
        }
        current.push_back(c);
        current_width = with;
      }
    }
    // The tail of a broken word stays in current, so later words can join it before this flush.
    if (!current.empty()) emit();
    if (!emitted_any) out.push_back({{}, right_to_left});
  }
  // Reached with no lines only when cleaning leaves nothing.
  if (out.empty()) out.emplace_back();
  return out;
}

}  // namespace invoices::pdf
