/*
 * Builds the script that gives a page its host object, and the texts that cross between the two
 * sides. A call from the page goes out as a message carrying the secret, and its answer comes back
 * as the envelope made by reply_envelope, which the script's read and settle functions unpack into
 * a resolved value or a thrown error. Events take the other way, through __tarveloDeliver to the
 * callbacks registered with listen.
 */
#include "platform/bridge_script.hpp"

#include "base/json_text.hpp"
#include "base/unicode_text.hpp"

namespace tarvelo::platform {

std::string js_string_literal(std::string_view text) {
    // A JSON string is a script string literal; "<" is escaped as well so that no "</script>"
    // can end an inline script, and U+2028/U+2029 because older script grammars end lines there.
    std::string json;
    append_json_string(json, text);
    std::string out;
    out.reserve(json.size());
    for (char c : json) {
        if (c == '<') {
            out += "\\u003c";
        } else {
            out += c;
        }
    }
    // The three-byte sequences are the UTF-8 forms of the two separators. The replacement is plain
    // ASCII, so searching on from the same position cannot match it again.
    for (std::size_t at = 0; (at = out.find("\xE2\x80\xA8", at)) != std::string::npos;) out.replace(at, 3, "\\u2028");
    for (std::size_t at = 0; (at = out.find("\xE2\x80\xA9", at)) != std::string::npos;) out.replace(at, 3, "\\u2029");
    return out;
}

// The value is itself JSON text wrapped as a string, so the page parses twice: {"a":1} travels as
// {"ok":true,"value":"{\"a\":1}"}. An error text is parsed once and thrown as a plain string.
// Invalid UTF-8 is repaired first, so that the envelope stays readable.
std::string reply_envelope(bool ok, std::string_view text) {
    std::string out = ok ? R"({"ok":true,"value":)" : R"({"ok":false,"error":)";
    if (is_valid_utf8(text)) {
        append_json_string(out, text);
    } else {
        append_json_string(out, lossy_utf8(text));
    }
    out += '}';
    return out;
}

std::string bridge_script(std::string_view secret, const std::vector<std::pair<std::string, std::string>>& constants,
                          std::string_view file_url_base) {
    std::string constant_members;
    for (const auto& [name, value] : constants) {
        // Each member ends with a comma because the bridge's own methods follow in the same object
        // literal; a constant sharing a method's name is therefore overridden by the method.
        constant_members += "    " + js_string_literal(name) + ": " + js_string_literal(value) + ",\n";
    }
    // The secret stays in the closure and is not a member of the host object. A second run in the
    // same page returns early, since the properties defined at the end cannot be redefined.
    // Delivery walks a copy of the listener set, so a callback may unsubscribe during it, and one
    // that throws does not stop the others.
    return R"JS((() => {
  "use strict";
  const handler = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.tarvelo;
  if (!handler || window.__TARVELO_HOST__) return;
  const secret = )JS" +
           js_string_literal(secret) + R"JS(;
  const fileBase = )JS" +
           js_string_literal(file_url_base) + R"JS(;
  const post = handler.postMessage.bind(handler);
  const listeners = new Map();
  // The host answers every call with text, as the message of the reply's error; a call that
  // resolves was answered by WebKit in the host's stead.
  const settle = (answer) => {
    if (answer && answer.ok) return answer.value === undefined ? null : JSON.parse(answer.value);
    throw answer && typeof answer.error === "string" ? answer.error : "Нет ответа от приложения";
  };
  const read = (reply) => {
    let answer;
    try {
      answer = JSON.parse(reply && reply.message);
    } catch {
      answer = undefined;
    }
    return settle(answer);
  };
  const call = (message) => post(message).then(() => settle(undefined), read);
  const host = Object.freeze({
)JS" + constant_members +
           R"JS(    fileUrl(path) {
      const text = String(path);
      return fileBase + (text.startsWith("/") ? "" : "/") + text.split("/").map(encodeURIComponent).join("/");
    },
    invoke(command, args) {
      let text;
      try {
        text = JSON.stringify(args === undefined ? {} : args);
      } catch (e) {
        return Promise.reject(String(e));
      }
      return call({ secret, kind: "invoke", name: String(command), payload: text });
    },
    emit(event, payload) {
      const text = JSON.stringify(payload === undefined ? null : payload);
      return call({ secret, kind: "emit", name: String(event), payload: text });
    },
    emitJson(event, payloadJson) {
      return call({ secret, kind: "emit", name: String(event), payload: String(payloadJson) });
    },
    listen(event, callback) {
      const name = String(event);
      if (!listeners.has(name)) listeners.set(name, new Set());
      listeners.get(name).add(callback);
      return () => listeners.get(name)?.delete(callback);
    },
  });
  const deliver = (event, payloadJson) => {
    const set = listeners.get(event);
    if (!set) return;
    const payload = JSON.parse(payloadJson);
    for (const callback of Array.from(set)) {
      try {
        callback({ event, payload });
      } catch (e) {
        console.error(e);
      }
    }
  };
  Object.defineProperty(window, "__TARVELO_HOST__", { value: host });
  Object.defineProperty(window, "__tarveloDeliver", { value: deliver });
})();
)JS";
}

}  // namespace tarvelo::platform
