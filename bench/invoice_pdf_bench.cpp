// Drawing invoice PDFs: one page (1 line), a few pages (50 lines) and the
// largest invoice there can be (500 lines), with a logo, in Latin text and in
// other scripts. Targets: one page under 20 ms, 500 lines under 300 ms. The fonts are parsed once per thread,
// so the first iteration pays for them and the rest measure rendering alone.
#include <benchmark/benchmark.h>

#include <stb/stb_image_write.h>

#include <string>
#include <vector>

#include "invoices/logo.h"
#include "invoices/pdf/render.h"

namespace {

std::vector<std::uint8_t> sample_logo() {
  std::vector<std::uint8_t> pixels(360 * 56 * 4);
  for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<std::uint8_t>(i * 31 % 256);
  std::vector<std::uint8_t> png;
  stbi_write_png_to_func(
      [](void* ctx, void* data, int size) {
        auto* out = static_cast<std::vector<std::uint8_t>*>(ctx);
        out->insert(out->end(), static_cast<std::uint8_t*>(data), static_cast<std::uint8_t*>(data) + size);
      },
      &png, 360, 56, 4, pixels.data(), 360 * 4);
  return png;
}

invoices::pdf::PrintableInvoice sample(int lines) {
  invoices::pdf::PrintableInvoice p;
  p.number = "INV-2026-0042";
  p.issue_date = "September 29, 2026";
  p.due_date = "October 29, 2026";
  p.terms = "Net 30";
  p.from_name = "Kestrel Design Studio";
  p.from_lines = {"221 Larkspur Lane", "Portland, OR 97205", "hello@kestrel.example"};
  p.bill_to_name = "Müller & Söhne GmbH";
  p.bill_to_lines = {"Hauptstraße 5", "10115 Berlin", "Germany"};
  p.subject = "Website redesign, September";
  for (int i = 0; i < lines; ++i) {
    std::string description = i % 3 == 0
                                  ? "Homepage layout revisions after the stakeholder review, including "
                                    "responsive breakpoints and the new navigation drawer"
                                  : "Design review";
    p.rows.push_back({description, "hrs", "Website \u00b7 September 29, 2026", 150, 12550, 18825});
    p.total += 18825;
  }
  p.payment_instructions = "Bank transfer to Example Bank, account 0123456789, routing 987654321.";
  p.notes = "Thank you for your business!";
  p.logo = sample_logo();
  return p;
}

void BM_RenderInvoicePdf(benchmark::State& state) {
  const auto model = sample(static_cast<int>(state.range(0)));
  std::size_t bytes = 0;
  for (auto _ : state) {
    auto pdf = invoices::pdf::render_invoice_pdf(model);
    if (!pdf) state.SkipWithError(pdf.error().c_str());
    bytes = pdf ? pdf->size() : 0;
    benchmark::DoNotOptimize(pdf);
  }
  state.counters["pdf_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_RenderInvoicePdf)->Arg(1)->Arg(50)->Arg(500)->Unit(benchmark::kMillisecond);

// The same invoices with a client named in Chinese and lines in Arabic,
// Japanese and Korean and with emoji: shaped in installed faces found through
// fontconfig (the first iteration also opens those faces).
invoices::pdf::PrintableInvoice other_scripts(int lines) {
  auto p = sample(lines);
  p.bill_to_name = "北京星辰科技有限公司";
  p.bill_to_lines = {"北京市朝阳区建国路88号", "中国"};
  const char* descriptions[] = {"تصميم الموقع الإلكتروني بعد مراجعة أصحاب المصلحة",
                                "ウェブサイトの改修とナビゲーションの見直し", "한국어 세부 정보 검토",
                                "Launch party \U0001F680\U0001F389 review"};
  for (std::size_t i = 0; i < p.rows.size(); ++i) p.rows[i].description = descriptions[i % 4];
  return p;
}

void BM_RenderInvoicePdfOtherScripts(benchmark::State& state) {
  const auto model = other_scripts(static_cast<int>(state.range(0)));
  std::size_t bytes = 0;
  for (auto _ : state) {
    auto pdf = invoices::pdf::render_invoice_pdf(model);
    if (!pdf) state.SkipWithError(pdf.error().c_str());
    bytes = pdf ? pdf->size() : 0;
    benchmark::DoNotOptimize(pdf);
  }
  state.counters["pdf_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_RenderInvoicePdfOtherScripts)->Arg(1)->Arg(50)->Arg(500)->Unit(benchmark::kMillisecond);

// A large logo decoded, scaled down to 672 x 224 (Lanczos) and stored as PNG.
void BM_PrepareLogo3000x1000(benchmark::State& state) {
  std::vector<std::uint8_t> pixels(3000 * 1000 * 3);
  for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<std::uint8_t>(i * 7 % 251);
  std::vector<std::uint8_t> png;
  stbi_write_png_to_func(
      [](void* ctx, void* data, int size) {
        auto* out = static_cast<std::vector<std::uint8_t>*>(ctx);
        out->insert(out->end(), static_cast<std::uint8_t*>(data), static_cast<std::uint8_t*>(data) + size);
      },
      &png, 3000, 1000, 3, pixels.data(), 3000 * 3);
  for (auto _ : state) {
    auto logo = invoices::prepare_logo(png);
    if (!logo) state.SkipWithError(logo.error().c_str());
    benchmark::DoNotOptimize(logo);
  }
}
BENCHMARK(BM_PrepareLogo3000x1000)->Unit(benchmark::kMillisecond);

}  // namespace
