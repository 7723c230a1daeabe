/*
 * Tests the export of invoice PDFs from the bottom up: the suggested file name, the write through
 * a temporary file, then the commands that join both to the database. The file tests work in a
 * temporary folder with a few fixed bytes. The command tests start from one client with one
 * billable hour, inspect the PDFs they get, and replace the save dialog with a function that
 * records the suggested name and counts its calls. That shows both what the user would be offered
 * and whether a dialog opened at all.
 */
#include "invoices/pdf_files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "invoices/commands.h"
#include "invoices/test_support/fixture.h"
#include "invoices/test_support/poppler.h"

namespace invoices {
namespace {

namespace fs = std::filesystem;
using testing::contains;
using testing::kHour;
using testing::kSep29;

// Covers names with and without a number. In "  --Ünïcödé 2--  " the outer runs vanish and the
// inner space becomes one "-"; "٣" stays because any decimal digit counts, not just ASCII ones.
TEST(ExportFileName, CleansTheNameAndPrefixesTheNumber) {
  struct Case {
    std::optional<std::string> number;
    std::string name;
    std::string file;
  } cases[] = {
      {"INV-2026-0012", "Müller & Söhne GmbH", "INV-2026-0012-Müller-Söhne-GmbH.pdf"},
      {"INV-2026-0012", "&&&", "INV-2026-0012.pdf"},
      {std::nullopt, "Acme, Inc.", "Draft-Acme-Inc.pdf"},
      {std::nullopt, "!?.,", "Draft-invoice.pdf"},
      {std::nullopt, "", "Draft-invoice.pdf"},
      {std::nullopt, "  --Ünïcödé 2--  ", "Draft-Ünïcödé-2.pdf"},
      {std::nullopt, "東京 デザイン ٣", "Draft-東京-デザイン-٣.pdf"},
      {std::nullopt, std::string(45, 'a'), "Draft-" + std::string(40, 'a') + ".pdf"},
      // A cut right after a separator keeps it.
      {std::nullopt, std::string(39, 'a') + " bcd", "Draft-" + std::string(39, 'a') + "-.pdf"},
  };
  for (const auto& c : cases) EXPECT_EQ(export_file_name(c.number, c.name), c.file) << c.name;
}

class ExportFileTest : public ::testing::Test {
 protected:
  testing_support::TempDir dir_;
  // Only the start of a PDF, which is enough because the export writes bytes without interpreting
  // them.
  const PdfBytes bytes_ = {'%', 'P', 'D', 'F', '-', '1', '.', '5'};
};

TEST_F(ExportFileTest, AddsTheExtensionAndLeavesNoTemporaryFile) {
  auto written = write_export_file(dir_.path() / "Invoice", bytes_);
  ASSERT_TRUE(written) << written.error();
  // The answer is the path really written, extension included, not the one passed in.
  EXPECT_EQ(*written, dir_.path() / "Invoice.pdf");
  EXPECT_EQ(testing::read_file(written->string()), bytes_);
  struct stat st {};
  ASSERT_EQ(::stat(written->c_str(), &st), 0);
  // The mode given to the temporary file survives the rename, so the export is readable and
  // writable by its owner alone.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  // One entry in the folder means the temporary file became the target and was not left beside it.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_.path()), fs::directory_iterator()), 1);
}

TEST_F(ExportFileTest, ReplacesAnExistingFileAndALeftoverTemporaryFile) {
  const fs::path target = dir_.path() / "Invoice.pdf";
  testing::write_file(target.string(), {'o', 'l', 'd'});
  // This leftover makes the first exclusive create fail with EEXIST, which leads through the
  // unlink and the second attempt.
  testing::write_file((dir_.path() / "Invoice.pdf.hourlark-tmp").string(), {'s', 't', 'a', 'l', 'e'});
  ASSERT_TRUE(write_export_file(target, bytes_));
  EXPECT_EQ(testing::read_file(target.string()), bytes_);
  EXPECT_FALSE(fs::exists(dir_.path() / "Invoice.pdf.hourlark-tmp"));
}

TEST_F(ExportFileTest, WritesNothingThroughALinkPlantedAtTheTemporaryName) {
  const fs::path victim = dir_.path() / "victim.txt";
  testing::write_file(victim.string(), {'k', 'e', 'e', 'p'});
  // Exclusive creation refuses a name held by a link, and unlink then removes the link itself, so
  // the file it points to keeps its content while the export still succeeds.
  fs::create_symlink(victim, dir_.path() / "Invoice.pdf.hourlark-tmp");
  ASSERT_TRUE(write_export_file(dir_.path() / "Invoice.pdf", bytes_));
  EXPECT_EQ(testing::read_file(victim.string()), (PdfBytes{'k', 'e', 'e', 'p'}));
  EXPECT_EQ(testing::read_file((dir_.path() / "Invoice.pdf").string()), bytes_);
}

TEST_F(ExportFileTest, ReportsAFolderThatCannotBeWritten) {
  // The folder does not exist, so creating the temporary file fails and no rename is tried.
  auto r = write_export_file(dir_.path() / "missing" / "Invoice.pdf", bytes_);
  ASSERT_FALSE(r);
  EXPECT_TRUE(r.error().starts_with("Could not save the PDF: ")) << r.error();

  // A rename onto a folder fails after the temporary file was written.
  fs::create_directory(dir_.path() / "Taken.pdf");
  fs::create_directory(dir_.path() / "Taken.pdf" / "inside");
  r = write_export_file(dir_.path() / "Taken.pdf", bytes_);
  ASSERT_FALSE(r);
  EXPECT_TRUE(r.error().starts_with("Could not save the PDF: ")) << r.error();
  // The failed rename must clean up after itself, since the temporary file was complete by then.
  EXPECT_FALSE(fs::exists(dir_.path() / "Taken.pdf.hourlark-tmp"));
}

class PdfCommandsTest : public testing::InvoiceFixture {
 protected:
  // The ids form a chain that the drafts rely on: entry e1 belongs to project p1, and p1 to client
  // c1.
  void SetUp() override {
    add_client("c1", "Acme", 100.0);
    add_project("p1", "c1", "Website");
    add_billable("e1", "p1", kSep29, kHour);
  }

  // Built anew on each call, so a test can alter its copy. The bill-to name differs from the
  // client's name "Acme", which lets the file name checks tell the two apart.
  DraftInput draft() {
    DraftInput d = draft_for("c1");
    d.bill_to_name = "Müller & Söhne GmbH";
    d.lines = {time_line("e1")};
    return d;
  }

  testing::PdfFacts facts(const PdfBytes& pdf) {
    const std::string path = db_.dir().file("inspect.pdf");
    testing::write_file(path, pdf);
    return testing::inspect_pdf(path);
  }

  // A dialog that answers the given path and remembers the suggestion.
  commands::ChooseSavePath choose(std::optional<fs::path> answer) {
    // The answer is captured by value because the function runs after choose has returned. An
    // empty answer stands for a cancelled dialog.
    return
        [this, answer](const std::string& suggested) -> util::Result<std::optional<fs::path>, std::string> {
          suggested_ = suggested;
          ++dialogs_;
          return answer;
        };
  }

  // Both are written only by the function from choose: the last suggested name, and how often a
  // dialog was asked for.
  std::string suggested_;
  int dialogs_ = 0;
};

TEST_F(PdfCommandsTest, ThePreviewIsADraftAndStoresNothing) {
  auto pdf = commands::render_invoice_preview(access_, draft());
  ASSERT_TRUE(pdf) << pdf.error();
  auto f = facts(*pdf);
  // The run of spaces is part of the match, as the listing pads its labels.
  EXPECT_TRUE(contains(f.info, "Title:           Draft invoice")) << f.info;
  EXPECT_TRUE(contains(f.text, "DRAFT")) << f.text;
  EXPECT_TRUE(contains(f.text, "Invoice: DRAFT")) << f.text;
  EXPECT_EQ(count("SELECT COUNT(*) FROM invoices"), 0);
  EXPECT_EQ(notifications_, 0);

  auto invalid = draft();
  // 400 is above the limit of 365, so validation refuses the draft, and its message must reach the
  // caller unchanged.
  invalid.terms_days = 400;
  EXPECT_EQ(commands::render_invoice_preview(access_, invalid).error(),
            "Payment terms must be between 0 and 365 days");
}

TEST_F(PdfCommandsTest, SixtyLinesOfPaymentInstructionsRunOntoASecondPage) {
  DraftInput d = draft();
  // The optional needs a value before the loop appends through it; dereferencing an empty one is
  // undefined.
  d.payment_instructions = "";
  for (int i = 1; i <= 60; ++i) *d.payment_instructions += "Instruction line " + std::to_string(i) + "\n";
  auto pdf = commands::render_invoice_preview(access_, d);
  ASSERT_TRUE(pdf) << pdf.error();
  auto f = facts(*pdf);
  EXPECT_TRUE(contains(f.info, "Pages:           2")) << f.info;
  EXPECT_TRUE(contains(f.text, "Page 1 of 2")) << f.text;
  EXPECT_TRUE(contains(f.text, "Page 2 of 2")) << f.text;
}

TEST_F(PdfCommandsTest, ExportingAFinalizedInvoiceWritesTheStoredBytes) {
  auto saved = commands::save_invoice_draft(access_, draft());
  ASSERT_TRUE(saved) << saved.error();
  const std::string id = (*saved)["id"];
  ASSERT_TRUE(commands::finalize_invoice(access_, id));
  // Changing the issuer after finalization makes a redrawn PDF differ from the stored one, so the
  // comparison below would notice an export that draws again.
  exec("UPDATE invoice_profile SET name = 'Changed later'");
  const PdfBytes stored = commands::get_invoice_pdf(access_, id).value();

  const fs::path target = db_.dir().path() / "chosen";
  // Both an id and a draft are passed, and the id decides: the stored PDF is exported and its
  // number goes into the suggested name.
  auto r = commands::export_invoice_pdf(access_, id, draft(), choose(target));
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(*r, (db_.dir().path() / "chosen.pdf").string());
  EXPECT_EQ(suggested_, "INV-2026-0001-Müller-Söhne-GmbH.pdf");
  EXPECT_EQ(testing::read_file((db_.dir().path() / "chosen.pdf").string()), stored);
  EXPECT_FALSE(fs::exists(db_.dir().path() / "chosen.pdf.hourlark-tmp"));
}

TEST_F(PdfCommandsTest, ExportingADraftRendersItAndCancellingWritesNothing) {
  const fs::path target = db_.dir().path() / "draft.pdf";
  auto r = commands::export_invoice_pdf(access_, std::nullopt, draft(), choose(target));
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(suggested_, "Draft-Müller-Söhne-GmbH.pdf");
  EXPECT_TRUE(contains(facts(testing::read_file(target.string())).text, "DRAFT"));

  auto cancelled = commands::export_invoice_pdf(access_, std::nullopt, draft(), choose(std::nullopt));
  ASSERT_TRUE(cancelled) << cancelled.error();
  // Cancelling is a success with a null value, not an error, so callers can tell it from a failed
  // export.
  EXPECT_TRUE(cancelled->is_null());
}

TEST_F(PdfCommandsTest, ExportRefusalsComeBeforeAnyDialog) {
  auto saved = commands::save_invoice_draft(access_, draft());
  ASSERT_TRUE(saved);
  const std::string draft_id = (*saved)["id"];
  // The "missing" row also brings a draft, to show that an unknown id is refused and does not fall
  // back to drawing that draft.
  struct Case {
    std::optional<std::string> id;
    bool with_draft;
    const char* message;
  } cases[] = {
      {draft_id, false, "This invoice has not been finalized, so it has no PDF"},
      {"missing", true, "Invoice not found"},
      {std::nullopt, false, "Nothing to export"},
  };
  for (const auto& c : cases) {
    auto r = commands::export_invoice_pdf(access_, c.id, c.with_draft ? std::optional(draft()) : std::nullopt,
                                          choose(db_.dir().path() / "x.pdf"));
    ASSERT_FALSE(r) << c.message;
    EXPECT_EQ(r.error(), c.message);
  }
  // Every case was given a dialog that counts its calls, so zero proves each refusal came first.
  EXPECT_EQ(dialogs_, 0);
  EXPECT_EQ(commands::get_invoice_pdf(access_, draft_id).error(),
            "This invoice has not been finalized, so it has no PDF");
  EXPECT_EQ(commands::get_invoice_pdf(access_, "missing").error(), "Invoice not found");

  auto failing_dialog = [](const std::string&) -> util::Result<std::optional<fs::path>, std::string> {
    return std::unexpected(std::string("That location is not a local file"));
  };
  DraftInput own = draft();
  // The draft carries the id of a saved invoice, but the id argument stays empty, so the export
  // gets as far as the dialog and passes its error on unchanged.
  own.id = draft_id;
  EXPECT_EQ(commands::export_invoice_pdf(access_, std::nullopt, own, failing_dialog).error(),
            "That location is not a local file");
}

}  // namespace
}  // namespace invoices
