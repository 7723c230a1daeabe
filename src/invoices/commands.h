// The bodies of the web interface's invoice commands. The shell's dispatcher
// decodes the named arguments (its "invalid args" text comes first), calls
// one of these with the program's Access, and answers the JSON value, the raw
// bytes or the error text. Each takes its locks through Access only while it
// uses them; PDFs and logos are drawn and decoded with no lock held, so the
// capture loop never waits on them. Their error is the user's sentence, like
// the message of the other typed operations' error; services::or_failed turns
// a result into that error value where a caller handles both. Any thread;
// `export_invoice_pdf` blocks in its save dialog and belongs on a runtime
// thread.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "invoices/access.h"
#include "invoices/draft.h"
#include "invoices/profile.h"
#include "util/result.h"

namespace invoices::commands {

using JsonResult = util::Result<nlohmann::ordered_json, std::string>;
using BytesResult = util::Result<std::vector<std::uint8_t>, std::string>;

JsonResult list_invoices(const Access& access);
JsonResult get_invoice(const Access& access, const std::string& id);
JsonResult quote_invoice(const Access& access, const DraftInput& draft);
JsonResult save_invoice_draft(const Access& access, const DraftInput& draft);
JsonResult list_billable_entries(const Access& access, const std::string& client_id, std::uint64_t start_ms,
                                 std::uint64_t end_ms, const std::optional<std::string>& invoice_id);

JsonResult finalize_invoice(const Access& access, const std::string& id);
JsonResult set_invoice_paid(const Access& access, const std::string& id, bool paid);
JsonResult void_invoice(const Access& access, const std::string& id);
JsonResult delete_draft_invoice(const Access& access, const std::string& id);
JsonResult delete_void_invoice(const Access& access, const std::string& id);

JsonResult get_invoice_profile(const Access& access);
JsonResult update_invoice_profile(const Access& access, const ProfileInput& profile);
// The stored PNG, or no bytes when there is no logo.
BytesResult get_invoice_logo(const Access& access);
// `raw_body` is the request body when it came as raw bytes, nullptr when it
// came as anything else ("Expected the logo image bytes").
JsonResult set_invoice_logo(const Access& access, const std::vector<std::uint8_t>* raw_body);
JsonResult clear_invoice_logo(const Access& access);

BytesResult render_invoice_preview(const Access& access, const DraftInput& draft);
BytesResult get_invoice_pdf(const Access& access, const std::string& id);
// Draws the missing PDF of an issued invoice again from the stored invoice and
// stores it; answers the invoice.
JsonResult redraw_invoice_pdf(const Access& access, const std::string& id);

// The save dialog: the chosen local path, nothing when cancelled, or the
// dialog service's own message.
using ChooseSavePath = std::function<util::Result<std::optional<std::filesystem::path>, std::string>(
    const std::string& suggested_name)>;

// The written path as a JSON string, or null when the user cancelled. A given
// `id` wins over a given `draft`; neither gives "Nothing to export".
JsonResult export_invoice_pdf(const Access& access, const std::optional<std::string>& id,
                              const std::optional<DraftInput>& draft, const ChooseSavePath& choose_path);

}  // namespace invoices::commands
