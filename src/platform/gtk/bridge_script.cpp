/*
 * Produces the JavaScript that joins a page to the program: one bridge script per window and a
 * short script per event. The key from new_invoke_key() goes into the bridge, which sends it along
 * with every invoke. event_script() calls the `__hourlarkDeliver` function that the bridge
 * defines, so the bridge has to run first; in a page without it an event does nothing.
 */
#include "platform/gtk/bridge_script.h"

#include <sys/random.h>

#include <cerrno>
#include <stdexcept>

#include <fmt/format.h>

#include "util/json_reader.h"

namespace platform::gtk {

namespace {

// A JSON string literal is a valid script string literal.
std::string literal(std::string_view text) { return json::dump(json::Value(std::string(text))); }

}  // namespace

std::string new_invoke_key() {
  unsigned char bytes[32];
  std::size_t got = 0;
  // getrandom may return fewer bytes than asked for or be interrupted by a signal, so the loop
  // resumes at `got`: after 20 bytes it asks for 12 more at offset 20.
  while (got < sizeof bytes) {
    const ssize_t n = getrandom(bytes + got, sizeof bytes - got, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) throw std::runtime_error("the system's entropy source failed");
    got += static_cast<std::size_t>(n);
  }
  std::string key;
  // Two digits with a leading zero (10 becomes "0a") keep the length at 64 whatever the bytes are.
  for (unsigned char b : bytes) key += fmt::format("{:02x}", b);
  return key;
}

// Storage is seeded where a word is still missing, so a stored choice outlives a reload, and
// storage that throws is ignored. Without the message channel the script returns before it defines
// anything. invoke() sends a Uint8Array as base64 in `b` and anything else as JSON in `a`, with
// null and undefined becoming {}. Base64 text is built in pieces of 0x8000 bytes to bound the
// arguments of one `apply`: 70000 bytes take three.
std::string bridge_script(std::string_view label, std::string_view key, std::string_view theme,
                          std::string_view shape) {
  // Doubled braces are fmt's escape for one brace; single ones hold the named arguments. The
  // channel goes in bare because it is a property name, while the other values need literal() for
  // their quotes and escapes. deliver() walks a copy of the set, so a handler may unsubscribe
  // during delivery, and one that throws does not stop the rest.
  return fmt::format(R"JS((() => {{
  try {{
    if (window.localStorage.getItem("hourlark.theme") === null) window.localStorage.setItem("hourlark.theme", {theme});
    if (window.localStorage.getItem("hourlark.shape") === null) window.localStorage.setItem("hourlark.shape", {shape});
  }} catch (e) {{}}
  const channel = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.{channel};
  if (!channel) return;
  const post = channel.postMessage.bind(channel);
  const key = {key};
  const listeners = new Map();
  const toBase64 = (bytes) => {{
    let text = "";
    for (let i = 0; i < bytes.length; i += 0x8000) text += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
    return btoa(text);
  }};
  const fromBase64 = (text) => {{
    const binary = atob(text);
    const bytes = new Uint8Array(binary.length);
    for (let i = 0; i < binary.length; i++) bytes[i] = binary.charCodeAt(i);
    return bytes.buffer;
  }};
  const bridge = Object.freeze({{
    label: {label},
    invoke(cmd, args) {{
      // The message is made whole in one literal without a prototype: no
      // setter or getter of the page (on Object.prototype, say) ever sees it
      // and the key in it.
      const name = String(cmd);
      const message = args instanceof Uint8Array
        ? {{ __proto__: null, k: key, c: name, b: toBase64(args) }}
        : {{ __proto__: null, k: key, c: name, a: JSON.stringify(args === undefined || args === null ? {{}} : args) }};
      return post(message).then((reply) => {{
        if (reply && reply.ok === true) return "bytes" in reply ? fromBase64(reply.bytes) : JSON.parse(reply.json);
        throw reply && typeof reply.error === "string" ? reply.error : "The program sent no answer";
      }});
    }},
    listen(event, handler) {{
      const name = String(event);
      if (!listeners.has(name)) listeners.set(name, new Set());
      const entry = (payload) => handler(payload);
      listeners.get(name).add(entry);
      return () => {{ const set = listeners.get(name); if (set) set.delete(entry); }};
    }},
  }});
  const deliver = (event, payload) => {{
    const set = listeners.get(event);
    if (!set) return;
    for (const handler of [...set]) {{
      try {{ handler(payload); }} catch (e) {{ console.error(e); }}
    }}
  }};
  Object.defineProperty(window, "__hourlark", {{ value: bridge, writable: false, configurable: false, enumerable: false }});
  Object.defineProperty(window, "__hourlarkDeliver", {{ value: deliver, writable: false, configurable: false, enumerable: false }});
}})();
)JS",
                     fmt::arg("theme", literal(theme)), fmt::arg("shape", literal(shape)),
                     fmt::arg("channel", kMessageChannel), fmt::arg("key", literal(key)),
                     fmt::arg("label", literal(label)));
}

// The payload is pasted in unquoted as a script expression, so it must be one complete JSON value;
// empty text would be a syntax error. Event "tick" with payload [1] ends in
// `__hourlarkDeliver("tick", [1]);`.
std::string event_script(std::string_view event, std::string_view payload_json) {
  return fmt::format("window.__hourlarkDeliver && window.__hourlarkDeliver({}, {});", literal(event),
                     payload_json);
}

}  // namespace platform::gtk
