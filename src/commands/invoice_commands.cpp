// The invoice commands over the invoice area's bodies. Finalizing, the
// preview and the export render PDFs, so they run on the asynchronous
// runtime: the main thread never waits for a rendering, and the bodies hold
// the store lock only around their reads and writes, never while drawing.
#include <string>

#include "app/notifiers.h"
#include "commands/registry.h"
#include "invoices/app_access.h"
#include "invoices/commands.h"
#include "shell/desktop.h"
#include "util/try.h"

namespace commands {

namespace {

namespace body = invoices::commands;

// Builds what the invoice bodies need from a call: the state and a callback that reports changed
// entries. The callback holds its own copy of the app handle, not a reference to the call, so it
// does not depend on how long the call lives.
invoices::Access access(const Call& call) {
  lib::AppHandle app = call.env().app;
  return invoices::access_for(call.state(), [app] { lib::notify_entries_changed(*app); });
}

// The counterpart of `answer` for bodies that produce binary data: success is sent as raw bytes
// and not as JSON, while an error still becomes the rejection text.
Answer bytes(const body::BytesResult& r) {
  if (!r) return std::unexpected(r.error());
  return Response::bytes(*r);
}

// Turns a plain body function into a handler. The function pointer is captured by value, and a
// fresh Access is made for each call, so nothing is shared between calls.
Handler no_args(body::JsonResult (*f)(const invoices::Access&)) {
  return [f](const Call& call) { return answer(f(access(call))); };
}

// The lambda names its return type because TRY can return an error from inside it, next to the
// normal answer at the end. The id is decoded first, so a bad argument never reaches the body.
Handler by_id(body::JsonResult (*f)(const invoices::Access&, const std::string&)) {
  return [f](const Call& call) -> Answer {
    const auto id = TRY(call.arg<std::string>("id"));
    return answer(f(access(call), id));
  };
}

// Same pattern as by_id, for bodies that work on a draft sent whole by the page and not on an id.
Handler by_draft(body::JsonResult (*f)(const invoices::Access&, const invoices::DraftInput&)) {
  return [f](const Call& call) -> Answer {
    const auto draft = TRY(call.arg<invoices::DraftInput>("draft"));
    return answer(f(access(call), draft));
  };
}

// The times go on unsigned, without as_signed_ms, since the body takes them that way. The invoice
// id is optional, and its absence is passed on as an empty optional.
Answer list_billable_entries(const Call& call) {
  const auto client = TRY(call.arg<std::string>("clientId"));
  const auto start = TRY(call.arg<std::uint64_t>("startMs"));
  const auto end = TRY(call.arg<std::uint64_t>("endMs"));
  const auto invoice = TRY(call.optional_arg<std::string>("invoiceId"));
  return answer(body::list_billable_entries(access(call), client, start, end, invoice));
}

Answer render_invoice_preview(const Call& call) {
  const auto draft = TRY(call.arg<invoices::DraftInput>("draft"));
  return bytes(body::render_invoice_preview(access(call), draft));
}

// Works in both directions: `paid` carries the wanted state, so the same command marks an invoice
// as paid and takes the mark back.
Answer set_invoice_paid(const Call& call) {
  const auto id = TRY(call.arg<std::string>("id"));
  const auto paid = TRY(call.arg<bool>("paid"));
  return answer(body::set_invoice_paid(access(call), id, paid));
}

Answer get_invoice_pdf(const Call& call) {
  const auto id = TRY(call.arg<std::string>("id"));
  return bytes(body::get_invoice_pdf(access(call), id));
}

Answer update_invoice_profile(const Call& call) {
  const auto profile = TRY(call.arg<invoices::ProfileInput>("profile"));
  return answer(body::update_invoice_profile(access(call), profile));
}

Answer get_invoice_logo(const Call& call) { return bytes(body::get_invoice_logo(access(call))); }

Answer set_invoice_logo(const Call& call) {
  // The image comes as the call's raw payload, not as a named argument. get_if gives nullptr when
  // the payload is of another kind, and the body receives that null. Otherwise the pointer refers
  // to the call's own bytes and must not be kept after the call.
  const auto* raw = std::get_if<Bytes>(&call.payload());
  return answer(body::set_invoice_logo(access(call), raw));
}

// The id and the draft are both optional and go on as they came; choosing between them is left to
// the body.
Answer export_invoice_pdf(const Call& call) {
  const auto id = TRY(call.optional_arg<std::string>("id"));
  const auto draft = TRY(call.optional_arg<invoices::DraftInput>("draft"));
  lib::Desktop* desktop = call.env().desktop;
  body::ChooseSavePath choose =
      [desktop](const std::string& name) -> util::Result<std::optional<std::filesystem::path>, std::string> {
    // Tested when the body asks for a path, not when the command starts, so a missing window is an
    // error only once the dialog is needed. The result keeps an error apart from an empty choice,
    // which is a success without a path.
    if (desktop == nullptr) return std::unexpected(std::string("No window is open to ask where to save"));
    return desktop->choose_save_path("Export invoice PDF", name, {{.name = "PDF", .extensions = {"pdf"}}});
  };
  return answer(body::export_invoice_pdf(access(call), id, draft, choose));
}

}  // namespace

// Bodies that take nothing, an id or a draft and answer JSON are wrapped by the helpers above;
// those with other arguments or a byte answer have their own functions.
void add_invoice_commands(Registry& r) {
  r.add("list_invoices", no_args(body::list_invoices), Mode::Async);
  r.add("get_invoice", by_id(body::get_invoice), Mode::Async);
  r.add("list_billable_entries", list_billable_entries, Mode::Async);
  r.add("quote_invoice", by_draft(body::quote_invoice), Mode::Async);
  r.add("render_invoice_preview", render_invoice_preview, Mode::Async);
  r.add("save_invoice_draft", by_draft(body::save_invoice_draft));
  r.add("finalize_invoice", by_id(body::finalize_invoice), Mode::Async);
  r.add("set_invoice_paid", set_invoice_paid);
  r.add("void_invoice", by_id(body::void_invoice));
  r.add("delete_draft_invoice", by_id(body::delete_draft_invoice));
  r.add("delete_void_invoice", by_id(body::delete_void_invoice));
  r.add("export_invoice_pdf", export_invoice_pdf, Mode::Async);
  r.add("get_invoice_pdf", get_invoice_pdf);
  r.add("redraw_invoice_pdf", by_id(body::redraw_invoice_pdf), Mode::Async);
  r.add("get_invoice_profile", no_args(body::get_invoice_profile));
  r.add("update_invoice_profile", update_invoice_profile);
  r.add("get_invoice_logo", get_invoice_logo);
  r.add("set_invoice_logo", set_invoice_logo);
  r.add("clear_invoice_logo", no_args(body::clear_invoice_logo));
}

}  // namespace commands
